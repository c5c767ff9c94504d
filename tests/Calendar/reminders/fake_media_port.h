#pragma once
// Records the player calls the sound player would post to the media thread.
#include "Calendar/reminders/reminder_media_port.h"

#include <QString>
#include <QStringList>

namespace brindle::test {

class FakeMediaPort final : public ReminderMediaPort {
public:
    void _media_set_source(const QUrl& url) override { calls_ << QStringLiteral("setSource ") + url.toLocalFile(); }
    void _media_play() override { calls_ << QStringLiteral("play"); }
    void _media_stop() override { calls_ << QStringLiteral("stop"); }

    QStringList calls_;
};

} // namespace brindle::test
