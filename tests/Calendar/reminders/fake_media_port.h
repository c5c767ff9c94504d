#pragma once
// Records the player calls the sound player would post to the media thread.
#include "Calendar/reminders/reminder_media_port.h"

#include <QString>
#include <QStringList>

namespace brindle::test {

class FakeMediaPort final : public ReminderMediaPort {
public:
    void _media_set_source(const QUrl& url) override { calls << QStringLiteral("setSource ") + url.toLocalFile(); }
    void _media_play() override { calls << QStringLiteral("play"); }
    void _media_stop() override { calls << QStringLiteral("stop"); }

    QStringList calls;
};

} // namespace brindle::test
