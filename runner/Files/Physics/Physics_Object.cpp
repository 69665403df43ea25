#include "Files/Physics/Physics_Object.h"

// No physics world exists yet, so no instance has a body to destroy.
void CPhysicsObject::Free(CPhysicsObject*) {}
