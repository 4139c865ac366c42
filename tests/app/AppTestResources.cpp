#include "app/Resources.h"

#include <gtest/gtest.h>

namespace {
// The compiled-in pictures and help page, there for every test as they are
// for the program.
class CAppResources final : public ::testing::Environment
{
public:
    void SetUp() override { InitAppResources(); }
};

::testing::Environment* const g_pAppResources = ::testing::AddGlobalTestEnvironment(new CAppResources);
}
