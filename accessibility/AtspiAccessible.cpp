/*
 * Answers AT-SPI's D-Bus requests about the application, its windows and controls, and its
 * announcements. publishInterfaces stores the tree and the request object, then registers one
 * table per interface for all paths under a common prefix. For each request sd-bus calls
 * findObject, which looks the path up in the tree and passes the object on to the getter or method
 * as its found argument. Answers are read from JUCE at that moment; the only value kept here is
 * the application's id. The functions in detail build references and recover handlers, and rely on
 * publishInterfaces having run.
 */
#include "AtspiInterfaces.h"

#include <atspi/atspi-constants.h>
#include <systemd/sd-bus.h>

#include <locale>

namespace velmora::accessibility
{
namespace
{
// Neither pointer owns its object. Both are null until publishInterfaces sets them, and what they
// point to has to outlive the handling of requests on the bus.
AccessibleTree* publishedTree = nullptr;
ControlRequests* publishedRequests = nullptr;

constexpr const char* desktopName = "org.a11y.atspi.Registry";
constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* applicationInterface = "org.a11y.atspi.Application";
constexpr const char* componentInterface = "org.a11y.atspi.Component";
constexpr int screenCoordinates = 0, windowCoordinates = 1;

// Valid only for the pointer findObject stored, which is exactly an Object pointer turned into
// void.
AccessibleTree::Object& objectOf (void* found)
{
    return *static_cast<AccessibleTree::Object*> (found);
}

// The lookup behind every interface: the object a path names, if it has the interface.
template <bool (*has) (const AccessibleTree::Object&)>
int findObject (sd_bus*, const char* path, const char*, void*, void** found, sd_bus_error*)
{
    auto* object = detail::tree().find (path);

    // Returning 0 tells sd-bus that this path doesn't have the interface. Asking for Component on
    // the announcement path, for instance, ends here, as does any request for a control that has
    // gone.
    if (object == nullptr || ! has (*object))
        return 0;

    *found = object;
    return 1;
}

bool anyObject (const AccessibleTree::Object&)
{
    return true;
}

bool isApplication (const AccessibleTree::Object& object)
{
    return object.kind == AccessibleTree::Kind::application;
}

bool isControl (const AccessibleTree::Object& object)
{
    return object.kind == AccessibleTree::Kind::control;
}

// For a control the handler is used without a null check, so the object must come fresh from
// findObject, whose lookup refuses controls without a handler.
std::string nameOf (const AccessibleTree::Object& object)
{
    switch (object.kind)
    {
    case AccessibleTree::Kind::application:
        // There may be no application object, in which case the name is empty.
        if (auto* application = juce::JUCEApplicationBase::getInstance())
            return application->getApplicationName().toStdString();
        return {};
    case AccessibleTree::Kind::announcement:
        return detail::tree().lastAnnouncement;
    case AccessibleTree::Kind::control:
        break;
    }

    return accessibleName (*AccessibleTree::handlerOf (object));
}

// The fixed objects are answered by kind because they have no handler to ask. Controls carry the
// same precondition as in nameOf.
uint32_t roleOf (const AccessibleTree::Object& object)
{
    switch (object.kind)
    {
    case AccessibleTree::Kind::application:
        return ATSPI_ROLE_APPLICATION;
    case AccessibleTree::Kind::announcement:
        return ATSPI_ROLE_NOTIFICATION;
    case AccessibleTree::Kind::control:
        break;
    }

    return atspiRole (*AccessibleTree::handlerOf (object));
}

// Property getters only append their value to the reply they are given; sd-bus sends it. The
// methods further down build and send their own.
int getString (sd_bus_message* reply, const std::string& value)
{
    return sd_bus_message_append (reply, "s", value.c_str());
}

// Accessible ---------------------------------------------------------------------------------

int getName (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
             sd_bus_error*)
{
    return getString (reply, nameOf (objectOf (found)));
}

int getDescription (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                    sd_bus_error*)
{
    // The application and the announcement have no handler, so they answer with an empty string
    // rather than an error.
    auto* handler = detail::controlOf (found);
    return getString (reply, handler != nullptr ? handler->getDescription().toStdString() : std::string());
}

int getHelpText (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                 sd_bus_error*)
{
    auto* handler = detail::controlOf (found);
    return getString (reply, handler != nullptr ? handler->getHelp().toStdString() : std::string());
}

int getParent (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
               sd_bus_error*)
{
    const auto parent = detail::tree().parentPathOf (objectOf (found));

    // The application's parent lives on another connection, the registry's. appendReference can't
    // be used, since it would write this program's own bus name.
    if (parent.empty())
        return sd_bus_message_append (reply, "(so)", desktopName, AccessibleTree::rootPath);

    return detail::appendReference (reply, parent);
}

int getChildCount (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                   sd_bus_error*)
{
    // Counts the same list GetChildren and GetChildAtIndex use, so the three agree as long as the
    // tree doesn't change between calls.
    return sd_bus_message_append (reply, "i", (int32_t) detail::tree().childrenOf (objectOf (found)).size());
}

int getLocale (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return getString (reply, juce::SystemStats::getUserLanguage().toStdString());
}

int getAccessibleId (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* found,
                     sd_bus_error*)
{
    auto* handler = detail::controlOf (found);
    return getString (reply, handler != nullptr ? handler->getComponent().getComponentID().toStdString()
                                                : std::string());
}

int getChildAtIndex (sd_bus_message* call, void* found, sd_bus_error* error)
{
    int32_t index = -1;

    if (const int r = sd_bus_message_read (call, "i", &index); r < 0)
        return r;

    const auto children = detail::tree().childrenOf (objectOf (found));

    // The sign is tested before the cast to an unsigned type. With three children, 0 to 2 are
    // accepted, while -1 and 3 give the InvalidArgs error.
    if (index < 0 || (size_t) index >= children.size())
        return sd_bus_error_set (error, SD_BUS_ERROR_INVALID_ARGS, "no child at that index");

    // The child may have had no path until now; pathOf makes one, so the reference can be looked
    // up in the next request.
    return detail::replyWithReference (call, detail::tree().pathOf (*children[(size_t) index]));
}

int getChildren (sd_bus_message* call, void* found, sd_bus_error*)
{
    // Each step runs only if the ones before it succeeded, so r ends up holding the first error.
    // The reply is released on every route, and unref accepts null in case it was never made.
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return (call, &reply);
    r = r < 0 ? r : sd_bus_message_open_container (reply, 'a', "(so)");

    for (auto* child : detail::tree().childrenOf (objectOf (found)))
        r = r < 0 ? r : detail::appendReference (reply, detail::tree().pathOf (*child));

    r = r < 0 ? r : sd_bus_message_close_container (reply);
    // With no bus given, sd-bus sends the message on the connection it was made for.
    r = r < 0 ? r : sd_bus_send (nullptr, reply, nullptr);
    sd_bus_message_unref (reply);
    return r;
}

int getIndexInParent (sd_bus_message* call, void* found, sd_bus_error*)
{
    const auto& object = objectOf (found);
    // The application and the announcement aren't in any list of children, so they answer -1.
    const int index =
        object.kind == AccessibleTree::Kind::control ? detail::tree().indexInParent (object) : -1;
    return sd_bus_reply_method_return (call, "i", (int32_t) index);
}

int getRelationSet (sd_bus_message* call, void*, sd_bus_error*)
{
    // The 0 is the array's element count: an empty list of relations.
    return sd_bus_reply_method_return (call, "a(ua(so))", 0);
}

int getRole (sd_bus_message* call, void* found, sd_bus_error*)
{
    return sd_bus_reply_method_return (call, "u", roleOf (objectOf (found)));
}

// Serves both GetRoleName and GetLocalizedRoleName, so the localized name is the same untranslated
// string from the role table.
int getRoleName (sd_bus_message* call, void* found, sd_bus_error*)
{
    return sd_bus_reply_method_return (call, "s", roleName (roleOf (objectOf (found))).c_str());
}

int getState (sd_bus_message* call, void* found, sd_bus_error*)
{
    const auto& object = objectOf (found);
    std::pair<uint32_t, uint32_t> states { 0, 0 };

    // The application matches neither branch and reports no states.
    if (auto* handler = AccessibleTree::handlerOf (object))
        states = atspiStates (*handler);
    else if (object.kind == AccessibleTree::Kind::announcement)
        states.first =
            (1u << ATSPI_STATE_SHOWING) | (1u << ATSPI_STATE_VISIBLE) | (1u << ATSPI_STATE_ENABLED);

    return sd_bus_reply_method_return (call, "au", 2, states.first, states.second);
}

int getAttributes (sd_bus_message* call, void* found, sd_bus_error*)
{
    auto* handler = detail::controlOf (found);

    // Without help text the whole dictionary is empty, toolkit entry included.
    if (handler == nullptr || handler->getHelp().isEmpty())
        return sd_bus_reply_method_return (call, "a{ss}", 0);

    // Clients older than the HelpText property find the keys of a control here.
    return sd_bus_reply_method_return (call, "a{ss}", 2, "toolkit", "JUCE", "help-text",
                                       handler->getHelp().toRawUTF8());
}

int getApplication (sd_bus_message* call, void*, sd_bus_error*)
{
    return detail::replyWithReference (call, AccessibleTree::rootPath);
}

int getInterfaces (sd_bus_message* call, void* found, sd_bus_error*)
{
    const auto& object = objectOf (found);
    // The names listed should match what the tables answer for the object: Application for the
    // application only, Component for controls only, and the rest by what the handler offers.
    std::vector<std::string> names { accessibleInterface };

    if (object.kind == AccessibleTree::Kind::application)
        names.emplace_back (applicationInterface);

    if (auto* handler = AccessibleTree::handlerOf (object))
    {
        names.emplace_back (componentInterface);

        if (! actionsOf (*handler).empty())
            names.emplace_back ("org.a11y.atspi.Action");

        if (hasNumericValue (*handler))
            names.emplace_back ("org.a11y.atspi.Value");

        if (hasText (*handler))
            names.emplace_back ("org.a11y.atspi.Text");

        if (hasSelection (*handler))
            names.emplace_back ("org.a11y.atspi.Selection");
    }

    // Holds pointers into the strings of names, so names must not be changed or grown from here
    // on.
    std::vector<char*> list;

    for (auto& name : names)
        list.push_back (name.data());

    // The list is passed without a length; the null entry marks its end.
    list.push_back (nullptr);

    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return (call, &reply);
    r = r < 0 ? r : sd_bus_message_append_strv (reply, list.data());
    r = r < 0 ? r : sd_bus_send (nullptr, reply, nullptr);
    sd_bus_message_unref (reply);
    return r;
}

// sd-bus keeps a pointer to this table, so it has to exist as long as the registration; at
// namespace scope it does. The 0 before the flags is an offset added to the found pointer, so
// getters receive the object unchanged. Each signature here must match what its function reads and
// appends.
const sd_bus_vtable accessibleTable[] = {
    SD_BUS_VTABLE_START (0),
    SD_BUS_PROPERTY ("Name", "s", getName, 0, 0),
    SD_BUS_PROPERTY ("Description", "s", getDescription, 0, 0),
    SD_BUS_PROPERTY ("HelpText", "s", getHelpText, 0, 0),
    SD_BUS_PROPERTY ("Parent", "(so)", getParent, 0, 0),
    SD_BUS_PROPERTY ("ChildCount", "i", getChildCount, 0, 0),
    SD_BUS_PROPERTY ("Locale", "s", getLocale, 0, 0),
    SD_BUS_PROPERTY ("AccessibleId", "s", getAccessibleId, 0, 0),
    SD_BUS_METHOD ("GetChildAtIndex", "i", "(so)", getChildAtIndex, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetChildren", "", "a(so)", getChildren, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetIndexInParent", "", "i", getIndexInParent, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetRelationSet", "", "a(ua(so))", getRelationSet, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetRole", "", "u", getRole, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetRoleName", "", "s", getRoleName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetLocalizedRoleName", "", "s", getRoleName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetState", "", "au", getState, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetAttributes", "", "a{ss}", getAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetApplication", "", "(so)", getApplication, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetInterfaces", "", "as", getInterfaces, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END
};

// Application --------------------------------------------------------------------------------

int32_t applicationId = 0;

int getToolkitName (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                    sd_bus_error*)
{
    return sd_bus_message_append (reply, "s", "JUCE");
}

int getToolkitVersion (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                       sd_bus_error*)
{
    // Keeps only what follows " v", so a string like "JUCE v1.2.3" is reported as "1.2.3".
    return sd_bus_message_append (
        reply, "s",
        juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf (" v", false, false).toRawUTF8());
}

int getAtspiVersion (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                     sd_bus_error*)
{
    return sd_bus_message_append (reply, "s", "2.1");
}

int getId (sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append (reply, "i", applicationId);
}

// The registry numbers the applications it embeds.
int setId (sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void*, sd_bus_error*)
{
    // A value of the wrong type makes the read fail, and the negative result is passed back to
    // sd-bus as the error.
    return sd_bus_message_read (value, "i", &applicationId);
}

int getApplicationLocale (sd_bus_message* call, void*, sd_bus_error*)
{
    uint32_t category = 0;

    // The category is read so that a malformed call fails, but all categories get the same answer,
    // the user's language.
    if (const int r = sd_bus_message_read (call, "u", &category); r < 0)
        return r;

    return sd_bus_reply_method_return (call, "s", juce::SystemStats::getUserLanguage().toRawUTF8());
}

const sd_bus_vtable applicationTable[] = {
    SD_BUS_VTABLE_START (0),
    SD_BUS_PROPERTY ("ToolkitName", "s", getToolkitName, 0, 0),
    SD_BUS_PROPERTY ("Version", "s", getToolkitVersion, 0, 0),
    SD_BUS_PROPERTY ("AtspiVersion", "s", getAtspiVersion, 0, 0),
    SD_BUS_WRITABLE_PROPERTY ("Id", "i", getId, setId, 0, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetLocale", "u", "s", getApplicationLocale, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END
};

// Component ----------------------------------------------------------------------------------

juce::Rectangle<int> extentsIn (const juce::AccessibilityHandler& handler, uint32_t coordinates)
{
    // Starts from physical screen pixels. For window coordinates the top-level window's corner is
    // subtracted: a control at 340, 260 in a window at 300, 200 is reported at 40, 60.
    auto extents = screenExtents (handler.getComponent());

    // Any value other than 0 is taken as relative to the window.
    if (coordinates == windowCoordinates || coordinates > screenCoordinates)
    {
        const auto* top = handler.getComponent().getTopLevelComponent();
        const auto origin = top != nullptr ? screenExtents (*top).getPosition() : juce::Point<int>();
        extents = extents - origin;
    }

    return extents;
}

int getExtents (sd_bus_message* call, void* found, sd_bus_error*)
{
    uint32_t coordinates = 0;

    if (const int r = sd_bus_message_read (call, "u", &coordinates); r < 0)
        return r;

    // controlOf can't give null here: the Component table is registered with isControl, and the
    // lookup refuses a control without a handler. The other Component methods rely on the same
    // rule.
    const auto e = extentsIn (*detail::controlOf (found), coordinates);
    return sd_bus_reply_method_return (call, "(iiii)", e.getX(), e.getY(), e.getWidth(), e.getHeight());
}

int getPosition (sd_bus_message* call, void* found, sd_bus_error*)
{
    uint32_t coordinates = 0;

    if (const int r = sd_bus_message_read (call, "u", &coordinates); r < 0)
        return r;

    const auto e = extentsIn (*detail::controlOf (found), coordinates);
    return sd_bus_reply_method_return (call, "ii", e.getX(), e.getY());
}

int getSize (sd_bus_message* call, void* found, sd_bus_error*)
{
    // Needs no coordinate type, since moving the origin doesn't alter width or height.
    const auto e = screenExtents (detail::controlOf (found)->getComponent());
    return sd_bus_reply_method_return (call, "ii", e.getWidth(), e.getHeight());
}

int contains (sd_bus_message* call, void* found, sd_bus_error*)
{
    int32_t x = 0, y = 0;
    uint32_t coordinates = 0;

    if (const int r = sd_bus_message_read (call, "iiu", &x, &y, &coordinates); r < 0)
        return r;

    // The right and bottom edges lie outside. For extents at 40, 60 of size 100 by 20, the point
    // 139, 79 is inside and 140, 80 isn't.
    return sd_bus_reply_method_return (
        call, "b", (int) extentsIn (*detail::controlOf (found), coordinates).contains (x, y));
}

int getAccessibleAtPoint (sd_bus_message* call, void* found, sd_bus_error*)
{
    int32_t x = 0, y = 0;
    uint32_t coordinates = 0;

    if (const int r = sd_bus_message_read (call, "iiu", &x, &y, &coordinates); r < 0)
        return r;

    auto* handler = detail::controlOf (found);
    juce::Point<int> point (x, y);

    // The difference between the control's two positions is the window's corner. With the control
    // at 340, 260 on screen and 40, 60 in its window, 300, 200 is added, so the point 10, 20
    // becomes 310, 220.
    if (coordinates != screenCoordinates)
        point += extentsIn (*handler, screenCoordinates).getPosition() -
                 extentsIn (*handler, coordinates).getPosition();

    // Clients speak in physical pixels and JUCE looks up logical ones, so the point is converted
    // back, the reverse of screenExtents. No hit gives an empty path, which is sent as the null
    // reference.
    auto* hit = handler->getChildAt (juce::Desktop::getInstance().getDisplays().physicalToLogical (point));
    return detail::replyWithReference (call, hit != nullptr ? detail::tree().pathOf (*hit) : std::string());
}

int getLayer (sd_bus_message* call, void* found, sd_bus_error*)
{
    const bool window = detail::controlOf (found)->getComponent().isOnDesktop();
    return sd_bus_reply_method_return (call, "u",
                                       (uint32_t) (window ? ATSPI_LAYER_WINDOW : ATSPI_LAYER_WIDGET));
}

int getMdiZOrder (sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return (call, "n", (int16_t) 0);
}

int grabFocus (sd_bus_message* call, void* found, sd_bus_error*)
{
    auto* handler = detail::controlOf (found);
    auto& component = handler->getComponent();
    // A control that is hidden, disabled or behind a modal dialog is left alone, as is one that
    // doesn't want the keyboard.
    const bool can = detail::isReachable (*handler) && component.getWantsKeyboardFocus();

    if (can)
        component.grabKeyboardFocus();

    // Reports what came of it, not what was asked: the answer is true only if the focus is now on
    // the component or one of its children.
    return sd_bus_reply_method_return (call, "b", (int) (can && component.hasKeyboardFocus (true)));
}

int getAlpha (sd_bus_message* call, void* found, sd_bus_error*)
{
    return sd_bus_reply_method_return (call, "d",
                                       (double) detail::controlOf (found)->getComponent().getAlpha());
}

// The program places its windows itself.
int refuse (sd_bus_message* call, void*, sd_bus_error*)
{
    // The arguments are left unread, which lets one function stand behind entries with different
    // input signatures. The caller gets a normal reply of false, not an error.
    return sd_bus_reply_method_return (call, "b", 0);
}

const sd_bus_vtable componentTable[] = {
    SD_BUS_VTABLE_START (0),
    SD_BUS_METHOD ("Contains", "iiu", "b", contains, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetAccessibleAtPoint", "iiu", "(so)", getAccessibleAtPoint, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetExtents", "u", "(iiii)", getExtents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetPosition", "u", "ii", getPosition, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetSize", "", "ii", getSize, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetLayer", "", "u", getLayer, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetMDIZOrder", "", "n", getMdiZOrder, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GrabFocus", "", "b", grabFocus, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("GetAlpha", "", "d", getAlpha, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("SetExtents", "iiiiu", "b", refuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("SetPosition", "iiu", "b", refuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("SetSize", "ii", "b", refuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("ScrollTo", "u", "b", refuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD ("ScrollToPoint", "uii", "b", refuse, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END
};
// Cache --------------------------------------------------------------------------------------
// Clients ask for a cache of the whole tree when they meet the application. The tree is small
// and changes with every dialog, so it is read object by object instead: the cache is empty.

int getItems (sd_bus_message* call, void*, sd_bus_error*)
{
    // The signature has to be the one declared in the table below, even though no items follow.
    return sd_bus_reply_method_return (call, "a((so)(so)(so)iiassusau)", 0);
}

const sd_bus_vtable cacheTable[] = { SD_BUS_VTABLE_START (0),
                                     SD_BUS_METHOD ("GetItems", "", "a((so)(so)(so)iiassusau)", getItems,
                                                    SD_BUS_VTABLE_UNPRIVILEGED),
                                     SD_BUS_VTABLE_END };
} // namespace

namespace detail
{
AccessibleTree& tree()
{
    // jassert checks in debug builds only, so nothing may call this before publishInterfaces.
    jassert (publishedTree != nullptr);
    return *publishedTree;
}

ControlRequests& requests()
{
    jassert (publishedRequests != nullptr);
    return *publishedRequests;
}

// An AT-SPI reference is a bus name with a path. The name is this connection's unique one, taken
// from the bus the message belongs to, so clients know where to send their next call.
int appendReference (sd_bus_message* message, const std::string& path)
{
    const char* name = nullptr;
    sd_bus_get_unique_name (sd_bus_message_get_bus (message), &name);
    return sd_bus_message_append (message, "(so)", name != nullptr ? name : "", path.c_str());
}

int replyWithReference (sd_bus_message* call, const std::string& path)
{
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return (call, &reply);

    // An empty path stands for no object and is sent as an empty bus name with the null path,
    // which gives the client a well-formed reply instead of an error.
    if (path.empty())
        r = r < 0 ? r : sd_bus_message_append (reply, "(so)", "", AccessibleTree::nullPath);
    else
        r = r < 0 ? r : appendReference (reply, path);

    r = r < 0 ? r : sd_bus_send (nullptr, reply, nullptr);
    sd_bus_message_unref (reply);
    return r;
}

// Gives null for the application and the announcement, so functions serving all kinds have to test
// the result.
juce::AccessibilityHandler* controlOf (void* found)
{
    return AccessibleTree::handlerOf (objectOf (found));
}

// True when a user could act on the control now. A visible but disabled button fails, and so does
// an enabled one behind an open modal dialog.
bool isReachable (const juce::AccessibilityHandler& handler)
{
    const auto& component = handler.getComponent();
    return component.isShowing() && component.isEnabled() &&
           ! component.isCurrentlyBlockedByAnotherModalComponent();
}
} // namespace detail

void publishInterfaces (sd_bus* bus, AccessibleTree& tree, ControlRequests& requests)
{
    // Set before any table is registered, because findObject needs the tree from the first request
    // on.
    publishedTree = &tree;
    publishedRequests = &requests;
    const char* prefix = AccessibleTree::pathPrefix;
    // A fallback table covers the prefix and every path beneath it, so the numbered paths the tree
    // makes later need no registration of their own. With no slot asked for, the registration
    // lasts as long as the bus, and the tree and requests must be there for that time.
    sd_bus_add_fallback_vtable (bus, nullptr, prefix, accessibleInterface, accessibleTable,
                                findObject<anyObject>, nullptr);
    sd_bus_add_fallback_vtable (bus, nullptr, prefix, applicationInterface, applicationTable,
                                findObject<isApplication>, nullptr);
    sd_bus_add_fallback_vtable (bus, nullptr, prefix, componentInterface, componentTable,
                                findObject<isControl>, nullptr);
    detail::publishControlInterfaces (bus);
    detail::publishSelectionInterface (bus);
    // The cache path lies outside the prefix and stands for a single fixed object, so it is
    // registered directly and needs no lookup. getItems ignores its found argument, hence the
    // null.
    sd_bus_add_object_vtable (bus, nullptr, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", cacheTable,
                              nullptr);
}
} // namespace velmora::accessibility
