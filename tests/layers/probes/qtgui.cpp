// A core file that includes <QtGui/QFont>.
#include <QtGui/QFont>
