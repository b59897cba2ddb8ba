#include "desktop/placement.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Leaves m_owner null and the window's transient parent unchanged.
void Placement::prepare(QWidget *)
{
}

void Placement::keyboardAsked(QWidget *)
{
}

namespace {
template<typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The window a window manager keeps for itself, which it gives the keyboard where no program's
// window is to have it (openbox does).
xcb_window_t managersOwn(xcb_connection_t *x, xcb_window_t root)
{
    static constexpr char name[] = "_NET_SUPPORTING_WM_CHECK";
    XReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, sizeof name - 1, name), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    XReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(x, xcb_get_property(x, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    if (!property || property->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(property.get()) != 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(property.get()));
}
} // namespace

// Asked of the X server: the toolkit knows only whether one of its own windows has it.
bool Placement::anotherProgramHasKeyboard() const
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return false;
    xcb_connection_t *x = x11->connection();
    XReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr),
                                              &std::free);
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    const xcb_setup_t *setup = xcb_get_setup(x);
    // Every window the launcher made has an id from its own range, whichever the toolkit counts.
    if ((focus->focus & ~setup->resource_id_mask) == setup->resource_id_base)
        return false;
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        if (focus->focus == screen.data->root || focus->focus == managersOwn(x, screen.data->root))
            return false;
    }
    return true;
}
