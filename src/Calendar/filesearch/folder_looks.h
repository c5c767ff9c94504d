#pragma once
// Whether a folder is there, for the GUI thread, which must not wait on a
// disk that stalls (a hung network mount): each look runs on a thread of its
// own, and the caller waits for it at most WAIT_MS. Past that, and while
// that look is still out, the answer is the path's last known one, else the
// caller's guess; once the look answers otherwise than was assumed,
// `answered_otherwise` tells the page, which then searches again. GUI
// thread only.
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace brindle {

class FolderLooks : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderLooks)
public:
    static constexpr int WAIT_MS = 100;

    explicit FolderLooks(QObject* parent = nullptr);

    bool is_folder(const QString& path, bool guess);
    // A look at `path` outlasted its wait and has not answered yet.
    bool outstanding(const QString& path) const { return late_.contains(path); }

signals:
    void answered_otherwise();

private:
    struct Answer;
    // A look past its wait, and what the callers were told meanwhile.
    struct Late {
        std::shared_ptr<Answer> answer;
        bool told_folder = false;
        bool told_none = false;
    };
    bool assumed(const QString& path, bool guess);
    void late_answer_in(const QString& path, const std::shared_ptr<Answer>& answer);

    QHash<QString, Late> late_;
    QHash<QString, bool> known_;
};

} // namespace brindle
