#include "platform/x11/x11ownerclass.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tessaro::platform::x11 {

namespace {

// WM_CLASS is two short names; anything longer is not read further.
constexpr uint32_t kMaxClassWords = 256;
// A client list longer than this is cut short.
constexpr uint32_t kMaxClients = 4096;
constexpr int kMaxAncestors = 8;

struct Freed {
    void operator()(void* p) const { std::free(p); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, Freed>;

PropertyReply property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                       uint32_t words) {
    return PropertyReply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, words), nullptr));
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, Freed> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : XCB_NONE;
}

QStringList windowClass(xcb_connection_t* c, xcb_window_t window) {
    const PropertyReply r = property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, kMaxClassWords);
    if (!r || r->format != 8)
        return {};
    const QByteArray bytes(static_cast<const char*>(xcb_get_property_value(r.get())),
                           xcb_get_property_value_length(r.get()));
    QStringList names;
    for (const QByteArray& part : bytes.split('\0'))
        if (!part.isEmpty())
            names << QString::fromLocal8Bit(part);
    return names;
}

// The first 32-bit value of a property; 0 when there is none.
uint32_t cardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    if (name == XCB_NONE)
        return 0;
    const PropertyReply r = property(c, window, name, type, 1);
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return 0;
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
}

xcb_window_t parentOf(xcb_connection_t* c, xcb_window_t window) {
    std::unique_ptr<xcb_query_tree_reply_t, Freed> r(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    return r ? r->parent : XCB_NONE;
}

} // namespace

QStringList ownerWindowClass(xcb_connection_t* c, xcb_window_t root, xcb_window_t owner) {
    if (!c || owner == XCB_NONE)
        return {};
    QStringList names = windowClass(c, owner);
    for (xcb_window_t w = parentOf(c, owner), depth = 0;
         names.isEmpty() && w != XCB_NONE && w != root && depth < kMaxAncestors;
         w = parentOf(c, w), ++depth)
        names = windowClass(c, w);
    if (!names.isEmpty())
        return names;
    const xcb_window_t leader = cardinal(c, owner, atom(c, "WM_CLIENT_LEADER"), XCB_ATOM_WINDOW);
    if (leader != XCB_NONE && leader != owner)
        names = windowClass(c, leader);
    if (!names.isEmpty())
        return names;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    uint32_t pid = cardinal(c, owner, pidAtom, XCB_ATOM_CARDINAL);
    if (pid == 0 && leader != XCB_NONE)
        pid = cardinal(c, leader, pidAtom, XCB_ATOM_CARDINAL);
    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST");
    if (pid == 0 || clientList == XCB_NONE)
        return {};
    const PropertyReply list = property(c, root, clientList, XCB_ATOM_WINDOW, kMaxClients);
    if (!list || list->format != 32)
        return {};
    const int count = xcb_get_property_value_length(list.get()) / 4;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    for (int i = 0; i < count; ++i)
        if (cardinal(c, windows[i], pidAtom, XCB_ATOM_CARDINAL) == pid) {
            names = windowClass(c, windows[i]);
            if (!names.isEmpty())
                return names;
        }
    return {};
}

} // namespace tessaro::platform::x11
