/*
 * Does nothing to a window before it first shows.
 */
#include "desktop/placement.h"

// Leaves m_owner null and the window's transient parent unchanged.
void Placement::prepare(QWidget *)
{
}
