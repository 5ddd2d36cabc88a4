// tstt and the COM entry points through the loaded library.
#include "portsetup/guid.h"
#include "portsetup/library_identity.h"
#include "portsetup/module_state.h"
#include "tests/portsetup/corvanta_library.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>

namespace corvanta::test {
namespace {

// One halfProduct case: both factors and the expected result, which the test checks in both
// argument orders.
struct HalfProductCase {
    std::int32_t a;
    std::int32_t b;
    std::int32_t expected;
};

// gtest uses this to label a failing parameter as "a * b" instead of dumping the struct's bytes.
void PrintTo(const HalfProductCase& c, std::ostream* os) { *os << c.a << " * " << c.b; }

class CorvantaHalfProductTest : public ::testing::TestWithParam<HalfProductCase> {};

// The expected rule is a 32-bit wrapping product, then division by two truncated toward zero: -7 *
// 3 = -21 gives -10.
TEST_P(CorvantaHalfProductTest, WrapsThenHalvesTowardZero)
{
    CorvantaLibrary lib;
    const auto& c = GetParam();
    EXPECT_EQ(lib.halfProduct(c.a, c.b), c.expected) << c.a << " * " << c.b;
    EXPECT_EQ(lib.halfProduct(c.b, c.a), c.expected) << "not symmetric";
}

// Worked wrap: 46341 * 46341 = 2147488281, minus 2^32 is -2147479015, and halved toward zero that
// is -1073739507. INT_MIN * 1 is -2147483648, which halves to -1073741824.
INSTANTIATE_TEST_SUITE_P(Corvanta, CorvantaHalfProductTest,
    ::testing::Values(
        HalfProductCase{7, 3, 10},
        HalfProductCase{-7, 3, -10},          // toward zero, not -11
        HalfProductCase{-7, -3, 10},
        HalfProductCase{-1, 1, 0},
        HalfProductCase{0, INT_MIN, 0},
        HalfProductCase{65536, 65536, 0},     // 2^32 wraps to 0
        HalfProductCase{46341, 46341, -1073739507}, // 2147488281 wraps to -2147479015
        HalfProductCase{INT_MAX, 2, -1},      // 0xFFFFFFFE is -2
        HalfProductCase{INT_MAX, INT_MAX, 0}, // wraps to 1
        HalfProductCase{INT_MIN, 1, -1073741824},
        HalfProductCase{INT_MIN, -1, -1073741824}, // -INT_MIN wraps to INT_MIN
        HalfProductCase{INT_MIN, INT_MIN, 0},
        HalfProductCase{0x10001, 0x10001, 65536})); // 0x100020001 wraps to 0x20001

// The IClassFactory and IUnknown interface ids of COM. kOtherClass is a class id that none of
// these tests expect the library to serve.
constexpr Guid kClassFactoryIid = {0x00000001u, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr Guid kUnknownIid = {0x00000000u, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr Guid kZeroGuid = {};
constexpr Guid kOtherClass = {0x6B1D2C3Eu, 0x1111u, 0x4222u, {0x83, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99}};

// A named class and interface id pair, and either pointer may be null; the name also becomes the
// test's suffix.
struct ClassRequest {
    const char* name;
    const Guid* classId;
    const Guid* interfaceId;
};

void PrintTo(const ClassRequest& c, std::ostream* os) { *os << c.name; }

class CorvantaClassObjectTest : public ::testing::TestWithParam<ClassRequest> {};

// The out pointer starts at a non-null address so the test can see that the failing call clears
// it.
TEST_P(CorvantaClassObjectTest, NoClassIsAvailable)
{
    CorvantaLibrary lib;
    const auto& c = GetParam();
    int dummy = 0;
    void* object = &dummy;
    EXPECT_EQ(lib.getClassObject(c.classId, c.interfaceId, &object), CORVANTA_CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr) << "the out pointer must be cleared";
    // A null out pointer must give the pointer error and not a crash, even for these ids.
    EXPECT_EQ(lib.getClassObject(c.classId, c.interfaceId, nullptr), CORVANTA_E_POINTER);
    // A failed request must leave the module unlockable, so canUnloadNow still reports S_OK.
    EXPECT_EQ(lib.canUnloadNow(), CORVANTA_S_OK) << "a failed request must not lock the module";
}

INSTANTIATE_TEST_SUITE_P(Corvanta, CorvantaClassObjectTest,
    ::testing::Values(
        ClassRequest{"ClassFactoryOfSomeClass", &kOtherClass, &kClassFactoryIid},
        ClassRequest{"UnknownOfSomeClass", &kOtherClass, &kUnknownIid},
        ClassRequest{"TheLibraryIdAsClass", &kLibraryId, &kClassFactoryIid},
        ClassRequest{"ZeroIds", &kZeroGuid, &kZeroGuid},
        ClassRequest{"NullIds", nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CorvantaModuleTest, CanUnloadWhenNothingHoldsIt)
{
    CorvantaLibrary lib;
    EXPECT_EQ(lib.canUnloadNow(), CORVANTA_S_OK);
}

// Locks are counted. Two lock calls need two unlock calls before canUnloadNow returns S_OK again,
// and after only one unlock it still returns S_FALSE.
TEST(CorvantaModuleTest, HeldModuleCannotUnload)
{
    ModuleState state("/opt/libCorvanta.so", kLibraryId);
    EXPECT_EQ(state.canUnloadNow(), CORVANTA_S_OK);
    state.lock();
    state.lock();
    EXPECT_EQ(state.canUnloadNow(), CORVANTA_S_FALSE);
    state.unlock();
    EXPECT_EQ(state.canUnloadNow(), CORVANTA_S_FALSE);
    state.unlock();
    EXPECT_EQ(state.canUnloadNow(), CORVANTA_S_OK);
}

// Each round constructs a fresh wrapper with its own dlopen and dlclose, and the same answers must
// come back every round.
TEST(CorvantaModuleTest, ReloadingSetsTheModuleUpAgain)
{
    for (int round = 0; round < 3; ++round) {
        CorvantaLibrary lib; // loaded and unloaded each round
        void* object = nullptr;
        EXPECT_EQ(lib.getClassObject(&kOtherClass, &kClassFactoryIid, &object), CORVANTA_CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(lib.canUnloadNow(), CORVANTA_S_OK);
        EXPECT_EQ(lib.halfProduct(7, 3), 10);
    }
}

TEST(CorvantaModuleTest, LibraryIdTextAndValueAgree)
{
    // parseGuid gives an optional-like result. The text and the constant must round-trip in both
    // directions, parse and format.
    const auto parsed = parseGuid(CORVANTA_LIBID_TEXT);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(*parsed == kLibraryId);
    EXPECT_EQ(formatGuid(kLibraryId), CORVANTA_LIBID_TEXT);
}

} // namespace
} // namespace corvanta::test
