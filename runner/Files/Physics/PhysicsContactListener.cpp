#include "Files/Physics/PhysicsContactListener.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_Object.h"

void CRunnerContactListener::BeginContact(b2Contact* contact) {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_world->OnContact(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) { m_world->OnContact(contact); }

bool CRunnerContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    const PhysicsBodyFixture* fa = Physics_FixtureRecord(a);
    const PhysicsBodyFixture* fb = Physics_FixtureRecord(b);
    if (!fa || !fb) return false;
    if (fa->group == fb->group && fa->group != 0) return fa->group > 0;
    return (fa->maskBits & fb->categoryBits) != 0 && (fb->maskBits & fa->categoryBits) != 0;
}
