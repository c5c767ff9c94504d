#pragma once
// A tool page made over several turns of the event loop on its first
// showing: the page first, then the steps still to run on it, each on a
// turn of its own, then its placing in the tools stack. No turn then holds
// the window for a whole page.
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

namespace brindle {

// Deletes a page that never got a parent (a build cut short by the close);
// a parented one goes with its parent.
struct DeleteUnlessParented {
    void operator()(QWidget* page) const
    {
        if (page && !page->parent())
            delete page;
    }
};

// A page and what is left of its making.
struct ToolPageParts {
    std::unique_ptr<QWidget, DeleteUnlessParented> page;
    std::deque<std::function<void()>> rest;
};

struct ToolPageBuild {
    bool made = false; // the page exists (its first step ran)
    ToolPageParts parts;
    qint64 spent_ns = 0; // building time so far, for the start-up log
};

} // namespace brindle
