// A core file that includes <QtCore/QObject>.
#include <QtCore/QObject>
