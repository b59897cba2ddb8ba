#include "startup/inheritedsignals.h"

namespace InheritedSignals {

void reset() {}

} // namespace InheritedSignals

EndingSignals::EndingSignals(QObject *parent) : QObject(parent) {}
