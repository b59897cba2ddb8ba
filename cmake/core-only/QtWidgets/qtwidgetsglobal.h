// Found before Qt's own by the core library alone (src/CMakeLists.txt): every Qt Widgets header
// opens with this one.
#error "The core links Qt Core alone: what it shows goes through an interface it declares (platform/messageboxes.h), and the windows and the desktop's services live in the gui library."
