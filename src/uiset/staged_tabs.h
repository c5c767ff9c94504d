#pragma once
// The pages of a tab widget, built in steps the user does not see: the page
// shown first is built at once, each other page on a later turn of the event
// loop, one page a turn, so that no turn holds the window for long; a page
// the user selects before its turn is built then. Until it is built a tab
// holds an empty stand-in. A page too large for one turn is a StagedPage:
// its builder makes the first part, and its further parts come on the turns
// after. A page whose builder throws shows the failure, with its cause, in
// its place. GUI thread only.
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QTabWidget;
class QWidget;

namespace brindle {

// A page that is built in parts.
class StagedPage {
public:
    virtual ~StagedPage() = default;
    // Builds the next part; false once the page is whole.
    virtual bool build_step() = 0;
};

class StagedTabs : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StagedTabs)
public:
    using Builder = std::function<QWidget*()>;

    // Owned by `tabs`. `failure_text` starts the text of a page that could
    // not be built; the failure's own message follows it.
    StagedTabs(QTabWidget* tabs, QString failure_text);

    // Adds a tab titled `title` whose page `build` makes when its turn comes.
    void add(const QString& title, Builder build);
    // Builds the current page now and queues the others; from now on a
    // selected page is built at once.
    void start();
    // Builds every page still waiting, now.
    void build_all();

    // Pages not built yet, or not whole and styled yet.
    int pending() const;
    // The page of tab `index`: nullptr while it waits.
    QWidget* page(int index) const;

private:
    struct Slot {
        Builder build;
        QWidget* holder = nullptr;
        QWidget* page = nullptr;
        StagedPage* parts = nullptr; // the page while parts of it remain
        bool polished = false;
    };

    // Makes page `index` whole now, or (`whole` false) takes its next step:
    // making it, a further part, or working out its style.
    void build(int index, bool whole);
    void build_next();

    QTabWidget* tabs_;
    QString failure_text_;
    std::vector<Slot> slots_;
    bool started_ = false;
};

} // namespace brindle
