// The one-instance rule of managers: who becomes the instance, what a second copy does, and
// that nothing of it outlives the engine.
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/SingleInstance.h"
#include "support/MinimalPlatform.h"

namespace nolvi {
namespace {

constexpr double kFrame = 1.0 / 120;

template <SecondCopy Rule>
class Manager : public Cloneable<Manager<Rule>>, public SingleInstance<Manager<Rule>, Rule> {
public:
    int releases = 0;  // OnDestroys that let the instance go

protected:
    void Awake() override { this->ClaimInstance(); }
    void OnDestroy() override {
        if (this->ReleaseInstance()) ++releases;
    }
};

class Neighbour : public Component {};

struct Outcome {
    bool nodeKept;
    bool copyKept;
};

template <SecondCopy Rule>
void CheckSecondCopy(Outcome expected, const char* what) {
    SCOPED_TRACE(what);
    using M = Manager<Rule>;
    {
        Engine engine(testing::MinimalPlatform());
        NodePtr firstNode = engine.CreateNode("first");
        auto& first = firstNode->AddComponent<M>();
        NodePtr node = engine.CreateNode("second");
        auto& neighbour = node->AddComponent<Neighbour>();
        Ref<M> second = &node->AddComponent<M>();
        engine.Tick(kFrame);

        EXPECT_EQ(M::instance, &first);
        EXPECT_TRUE(first.IsInstance());
        EXPECT_EQ(engine.Root().Find("second") != nullptr, expected.nodeKept);
        EXPECT_EQ(static_cast<bool>(second), expected.copyKept);
        if (expected.nodeKept) {
            EXPECT_FALSE(neighbour.IsDestroyed());
        }

        // A clone of the instance is one more copy, and its end leaves the instance alone.
        NodePtr clone = engine.Instantiate(*firstNode, nullptr);
        ASSERT_NE(clone->GetComponent<M>(), nullptr);
        EXPECT_FALSE(clone->GetComponent<M>()->IsInstance());
        engine.Tick(kFrame);
        engine.DestroyImmediate(clone.get());
        EXPECT_EQ(M::instance, &first);

        // The instance is not handed on: a copy that was refused stays refused.
        engine.Destroy(firstNode.get());
        engine.Tick(kFrame);
        EXPECT_EQ(first.releases, 1);
        EXPECT_EQ(M::instance, nullptr);

        // The next copy to wake takes the place.
        auto& next = engine.CreateNode("next")->AddComponent<M>();
        EXPECT_EQ(M::instance, &next);
    }
    EXPECT_EQ(M::instance, nullptr) << "the instance outlived its engine";
}

TEST(SingleInstance, TheFirstCopyIsTheInstanceAndTheRuleDecidesTheSecond) {
    CheckSecondCopy<SecondCopy::KeepFirst>({true, true}, "keep first");
    CheckSecondCopy<SecondCopy::DestroyComponent>({true, false}, "destroy component");
    CheckSecondCopy<SecondCopy::DestroyNode>({false, false}, "destroy node");
}

TEST(SingleInstance, ACopyThatNeverWokeNeverClaims) {
    using M = Manager<SecondCopy::DestroyNode>;
    Engine engine(testing::MinimalPlatform());
    NodePtr sleeping = engine.CreateNode("sleeping");
    sleeping->SetActive(false);
    sleeping->AddComponent<M>();
    auto& awake = engine.CreateNode("awake")->AddComponent<M>();
    EXPECT_EQ(M::instance, &awake);
    engine.DestroyImmediate(sleeping.get());
    EXPECT_EQ(M::instance, &awake);
}

}  // namespace
}  // namespace nolvi
