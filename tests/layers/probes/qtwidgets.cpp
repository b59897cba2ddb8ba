// A core file that includes <QtWidgets/QWidget>.
#include <QtWidgets/QWidget>
