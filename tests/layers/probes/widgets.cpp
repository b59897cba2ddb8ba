// A core file that includes <QWidget>.
#include <QWidget>
