#include "support/settled_saves.h"

#include "Calendar/core/deferred_writes.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace brindle::test {

void settle_saves()
{
    EXPECT_TRUE(wait_for_all_queued_writes(10000));
    QCoreApplication::sendPostedEvents();
}

} // namespace brindle::test
