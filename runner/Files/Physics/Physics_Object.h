#pragma once
// The physics body of an instance. What the runtime core needs of it so far: freeing one.

class CPhysicsObject {
public:
    // Destroys the body's joints and the body; null is ignored.
    static void Free(CPhysicsObject* body);
};
