"""A screen reader's part in the bench: a client on the accessibility bus listening for what a
screen reader listens for (windows, focus), until it is ended. It says "listening" once its
listeners are registered."""
import pyatspi


def heard(event):
    pass


pyatspi.Registry.registerEventListener(heard, "window:create", "window:activate",
                                       "object:state-changed:focused", "focus:")
print("listening", flush=True)
pyatspi.Registry.start()
