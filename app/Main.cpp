#include "app/VelmoraApplication.h"

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return new velmora::JUCEHelloWorldApplication(); };

    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
