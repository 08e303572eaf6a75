// The simulation's convex pair test and hull shape against Bullet's own: the same contacts for pairs
// met once, none hidden by the kept direction along a path, the same extreme points.

#include "engine/physics/ConvexContactAlgorithm.h"
#include "engine/physics/HullShape.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <btBulletCollisionCommon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <ostream>

// Found by the test framework next to btVector3 itself.
inline void PrintTo(const btVector3& v, std::ostream* out)
{
    *out << "(" << v.x() << ", " << v.y() << ", " << v.z() << ")";
}

namespace engine::physics_detail {
namespace {

constexpr float kPi = 3.14159265f;

// A flat prism of a convex outline, like a play piece: the outline in x-z, extruded along y.
std::unique_ptr<HullShape> Prism(const std::vector<btVector3>& outline, float halfHeight, float margin)
{
    auto shape = std::make_unique<HullShape>();
    for (const btVector3& p : outline) {
        shape->addPoint(btVector3(p.x(), -halfHeight, p.z()), false);
        shape->addPoint(btVector3(p.x(), halfHeight, p.z()), false);
    }
    shape->Finish();
    shape->setMargin(margin);
    return shape;
}

std::vector<btVector3> Ellipse(int corners, float rx, float rz)
{
    std::vector<btVector3> outline;
    for (int i = 0; i < corners; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(corners);
        outline.emplace_back(rx * std::cos(a), 0.0f, rz * std::sin(a));
    }
    return outline;
}

// One pair of collision objects and the pair algorithm that the dispatcher picks for them.
class PairRig {
public:
    PairRig(bool ours, btCollisionShape* shape0, btCollisionShape* shape1)
        : m_Configuration(Info())
        , m_Dispatcher(&m_Configuration)
    {
        if (ours) {
            ConvexContactAlgorithm::Register(m_Dispatcher, m_Create);
        }
        m_Object0.setCollisionShape(shape0);
        m_Object1.setCollisionShape(shape1);
    }
    ~PairRig() { Forget(); }

    struct Contact {
        bool found = false;
        float distance = 0.0f; // the deepest contact's
        btVector3 normal{0, 0, 0};
        btVector3 pointOnB{0, 0, 0};
        float reach = 0.0f; // the contact distance up to which the pair keeps contacts
    };

    // One more step at these poses. The manifold starts empty, so that only this step's finding is
    // in it (what the algorithm itself kept stays).
    Contact Step(const btTransform& pose0, const btTransform& pose1)
    {
        m_Object0.setWorldTransform(pose0);
        m_Object1.setWorldTransform(pose1);
        const btCollisionObjectWrapper wrap0(nullptr, m_Object0.getCollisionShape(), &m_Object0, pose0, -1, -1);
        const btCollisionObjectWrapper wrap1(nullptr, m_Object1.getCollisionShape(), &m_Object1, pose1, -1, -1);
        if (!m_Algorithm) {
            m_Algorithm = m_Dispatcher.findAlgorithm(&wrap0, &wrap1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        }
        btManifoldArray manifolds;
        m_Algorithm->getAllContactManifolds(manifolds);
        for (int m = 0; m < manifolds.size(); ++m) {
            manifolds[m]->clearManifold();
        }
        btManifoldResult result(&wrap0, &wrap1);
        m_Algorithm->processCollision(&wrap0, &wrap1, m_Info, &result);
        manifolds.clear();
        m_Algorithm->getAllContactManifolds(manifolds);
        Contact contact;
        for (int m = 0; m < manifolds.size(); ++m) {
            contact.reach = manifolds[m]->getContactBreakingThreshold();
            for (int i = 0; i < manifolds[m]->getNumContacts(); ++i) {
                const btManifoldPoint& point = manifolds[m]->getContactPoint(i);
                if (!contact.found || point.getDistance() < contact.distance) {
                    contact = {true, point.getDistance(), point.m_normalWorldOnB, point.getPositionWorldOnB(), contact.reach};
                }
            }
        }
        return contact;
    }

    // Drops the algorithm with what it kept: the next step meets the pair for the first time.
    void Forget()
    {
        if (m_Algorithm) {
            m_Algorithm->~btCollisionAlgorithm();
            m_Dispatcher.freeCollisionAlgorithm(m_Algorithm);
            m_Algorithm = nullptr;
        }
    }

private:
    static btDefaultCollisionConstructionInfo Info()
    {
        btDefaultCollisionConstructionInfo info;
        info.m_customCollisionAlgorithmMaxElementSize = static_cast<int>(ConvexContactAlgorithm::PoolElementSize());
        return info;
    }

    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    ConvexContactAlgorithm::CreateFunc m_Create;
    btDispatcherInfo m_Info;
    btCollisionObject m_Object0;
    btCollisionObject m_Object1;
    btCollisionAlgorithm* m_Algorithm = nullptr;
};

btTransform RandomPose(std::mt19937& random, const btVector3& around, float spread)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    btQuaternion turn(btVector3(unit(random), unit(random), unit(random)).normalized(), kPi * unit(random));
    const btVector3 offset(unit(random), unit(random), unit(random));
    return btTransform(turn, around + spread * offset);
}

struct PairCase {
    std::string name;
    std::unique_ptr<btCollisionShape> shape0;
    std::unique_ptr<btCollisionShape> shape1;
    float spread; // how far apart the centres range: the pairs range from overlapping to apart
};

std::vector<PairCase> Cases()
{
    std::vector<PairCase> cases;
    cases.push_back({"octagon piece on octagon piece", Prism(Ellipse(8, 0.375f, 0.275f), 0.075f, 0.025f),
        Prism(Ellipse(8, 0.375f, 0.275f), 0.075f, 0.025f), 0.55f});
    cases.push_back({"triangle piece on a board", Prism({{0.5f, 0, 0}, {-0.3f, 0, 0.35f}, {-0.3f, 0, -0.4f}}, 0.05f, 0.02f),
        std::make_unique<btBoxShape>(btVector3(0.8f, 0.3f, 0.8f)), 0.9f});
    cases.push_back({"board under a pentagon piece", std::make_unique<btBoxShape>(btVector3(0.6f, 0.2f, 0.5f)),
        Prism(Ellipse(5, 0.3f, 0.4f), 0.1f, 0.04f), 0.8f});
    cases.push_back({"ball against a wide piece", std::make_unique<btSphereShape>(0.25f),
        Prism(Ellipse(12, 0.6f, 0.2f), 0.05f, 0.01f), 0.7f});
    return cases;
}

// The contact's point lies on the second shape's surface, and the point that far along the normal
// on the first one's.
bool OnBothSurfaces(const PairRig::Contact& contact, const PairCase& pair, const btTransform& pose0, const btTransform& pose1)
{
    const auto* shape0 = static_cast<const btConvexShape*>(pair.shape0.get());
    const auto* shape1 = static_cast<const btConvexShape*>(pair.shape1.get());
    const btVector3& n = contact.normal;
    const float surface1 = n.dot(pose1(shape1->localGetSupportVertexNonVirtual(n * pose1.getBasis())));
    const float surface0 = n.dot(pose0(shape0->localGetSupportVertexNonVirtual((-n) * pose0.getBasis())));
    const btVector3 pointOnA = contact.pointOnB + n * contact.distance;
    return std::abs(n.dot(contact.pointOnB) - surface1) < 2e-3f && std::abs(n.dot(pointOnA) - surface0) < 2e-3f;
}

// A pair met once gives the contact that Bullet's own pair test gives: both or neither (except
// right at the edge of the contact distance), and then the same depth and normal.
TEST(ConvexContactTest, FirstMeetingGivesBulletsContact)
{
    for (PairCase& pair : Cases()) {
        SCOPED_TRACE(pair.name);
        PairRig ours(true, pair.shape0.get(), pair.shape1.get());
        PairRig bullets(false, pair.shape0.get(), pair.shape1.get());
        std::mt19937 random(7);
        int touching = 0;
        int apart = 0;
        for (int i = 0; i < 3000; ++i) {
            const btTransform pose0 = RandomPose(random, btVector3(0, 0, 0), 0.0f);
            const btTransform pose1 = RandomPose(random, btVector3(0, 0, 0), pair.spread);
            ours.Forget();
            bullets.Forget();
            const PairRig::Contact mine = ours.Step(pose0, pose1);
            const PairRig::Contact theirs = bullets.Step(pose0, pose1);
            if (mine.found != theirs.found) {
                const PairRig::Contact& only = mine.found ? mine : theirs;
                EXPECT_NEAR(only.distance, only.reach, 1e-3f) << "case " << i << ": a contact only one test finds";
                continue;
            }
            if (!mine.found) {
                ++apart;
                continue;
            }
            ++touching;
            EXPECT_NEAR(mine.distance, theirs.distance, 2e-3f) << "case " << i;
            EXPECT_GT(mine.normal.dot(theirs.normal), 0.99f) << "case " << i;
            // Where flat faces meet, every point of the overlap is a closest point: the two may pick
            // different ones, but each must lie on both shapes' surfaces (Bullet's own answer for
            // deep overlaps is an estimate that may not).
            if (OnBothSurfaces(theirs, pair, pose0, pose1)) {
                EXPECT_TRUE(OnBothSurfaces(mine, pair, pose0, pose1)) << "case " << i;
            }
        }
        // The table covers both outcomes well.
        EXPECT_GT(touching, 300);
        EXPECT_GT(apart, 300);
    }
}

// Along a path of small moves, turns and sudden jumps, the direction kept from the step before never
// hides a contact that a first meeting at the same poses finds, nor makes one up.
TEST(ConvexContactTest, KeptDirectionNeverHidesAContact)
{
    for (PairCase& pair : Cases()) {
        SCOPED_TRACE(pair.name);
        PairRig kept(true, pair.shape0.get(), pair.shape1.get());
        PairRig fresh(true, pair.shape0.get(), pair.shape1.get());
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        btTransform pose0 = btTransform::getIdentity();
        btTransform pose1 = RandomPose(random, btVector3(0, 0, 0), pair.spread);
        int touching = 0;
        int apart = 0;
        for (int step = 0; step < 4000; ++step) {
            if (step % 97 == 0) {
                pose1 = RandomPose(random, btVector3(0, 0, 0), pair.spread);
            } else {
                const btQuaternion turn(btVector3(unit(random), unit(random), unit(random)).normalized(), 0.05f * unit(random));
                pose1.setRotation(turn * pose1.getRotation());
                // Drift towards the first shape, so that the path keeps crossing from apart to touching.
                const btVector3 drift = -0.02f * pose1.getOrigin().normalized()
                    + 0.02f * btVector3(unit(random), unit(random), unit(random));
                pose1.setOrigin(pose1.getOrigin() + drift);
                if (pose1.getOrigin().length() < 0.1f) {
                    pose1.setOrigin(pose1.getOrigin() + btVector3(pair.spread, 0, 0));
                }
            }
            fresh.Forget();
            const PairRig::Contact withKept = kept.Step(pose0, pose1);
            const PairRig::Contact first = fresh.Step(pose0, pose1);
            if (withKept.found != first.found) {
                const PairRig::Contact& only = withKept.found ? withKept : first;
                EXPECT_NEAR(only.distance, only.reach, 1e-3f) << "step " << step << ": a contact only one finds";
            } else if (first.found) {
                EXPECT_NEAR(withKept.distance, first.distance, 2e-3f) << "step " << step;
            }
            touching += first.found ? 1 : 0;
            apart += first.found ? 0 : 1;
        }
        EXPECT_GT(touching, 200);
        EXPECT_GT(apart, 200);
    }
}

// The four-at-a-time search picks the same point as Bullet's hull, ties included (a prism has
// pairs of points equally far along any flat direction), on hulls away from their origin as the
// colliders' are, and Bullet's own queries reach it.
TEST(ConvexContactTest, HullShapePicksBulletsExtremePoint)
{
    const btVector3 offset(2.0f, 3.0f, -1.5f);
    for (const int corners : {3, 4, 5, 8, 9, 16}) {
        SCOPED_TRACE(corners);
        const std::vector<btVector3> outline = Ellipse(corners, 0.5f, 0.3f);
        auto ours = std::make_unique<HullShape>();
        btConvexHullShape bullets;
        for (const btVector3& p : outline) {
            for (const float y : {-0.1f, 0.1f}) {
                ours->addPoint(offset + btVector3(p.x(), y, p.z()), false);
                bullets.addPoint(offset + btVector3(p.x(), y, p.z()), false);
            }
        }
        ours->Finish();
        bullets.recalcLocalAabb();
        ASSERT_EQ(ours->getShapeType(), CUSTOM_CONVEX_SHAPE_TYPE) << "Bullet's hull short cuts would pass the search by";
        std::mt19937 random(3);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<btVector3> directions = {{1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 1}};
        for (int i = 0; i < 500; ++i) {
            directions.emplace_back(unit(random), unit(random), unit(random));
        }
        for (const btVector3& d : directions) {
            const btVector3 theirs = bullets.localGetSupportVertexWithoutMarginNonVirtual(d);
            EXPECT_EQ(ours->localGetSupportingVertexWithoutMargin(d), theirs) << d.x() << ", " << d.y() << ", " << d.z();
            EXPECT_EQ(ours->localGetSupportVertexWithoutMarginNonVirtual(d), theirs);
        }
        // No farthest point: the first, as Bullet's.
        const btVector3 nan(std::nanf(""), 0.0f, 0.0f);
        EXPECT_EQ(ours->localGetSupportingVertexWithoutMargin(nan), bullets.localGetSupportVertexWithoutMarginNonVirtual(nan));
        // A point added after the blocks were made still counts.
        const btVector3 far = offset + btVector3(5.0f, 0.0f, 0.0f);
        ours->addPoint(far, false);
        EXPECT_EQ(ours->localGetSupportingVertexWithoutMargin(btVector3(1, 0, 0)), far);
    }
}

} // namespace
} // namespace engine::physics_detail
