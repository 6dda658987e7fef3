// What the precompiled headers are made for (PrecompiledHeaders.cmake): no code of its own.
