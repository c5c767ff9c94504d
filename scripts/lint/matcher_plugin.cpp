// A clang plugin of the lint (parse_checks.py builds it and loads it into
// each unit's parse): once the unit is parsed without an error, it runs
// clang's AST matchers, written as clang-query writes them, one expression a
// line in the file given as the plugin's argument, over the declarations the
// unit parsed itself, and prints each declaration a matcher binds as the
// lint's finding, one line each: the file and line where its name is written
// (where a macro writes it, where the macro is used), the name it is bound
// by, which says what is wrong, and its name within the classes that hold it:
//
//   /path/file.h:12: public data in a class that is not a plain record: Holder::count
//
// What the precompiled header holds is not walked, since these matchers look
// at the project's own code only, which no precompiled header holds:
// clang-query, which walks the whole tree, takes about a second and a half
// more than the parse for each source, where most sources parse in less.
//
//   clang++ ... -fsyntax-only -fplugin=matcher_plugin.so -fplugin-arg-matcher_plugin-<file> <source>
#include "clang/AST/ASTConsumer.h"
#include "clang/AST/ASTContext.h"
#include "clang/ASTMatchers/ASTMatchFinder.h"
#include "clang/ASTMatchers/Dynamic/Parser.h"
#include "clang/Frontend/CompilerInstance.h"
#include "clang/Frontend/FrontendPluginRegistry.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using clang::ast_matchers::MatchFinder;

// A nameless class is named by the typedef that names it, if any.
std::string name_of(const clang::NamedDecl& decl)
{
    if (const auto* record = llvm::dyn_cast<clang::RecordDecl>(&decl); record && record->getName().empty()) {
        if (const clang::TypedefNameDecl* alias = record->getTypedefNameForAnonDecl())
            return alias->getNameAsString();
        return "(anonymous)";
    }
    return decl.getNameAsString();
}

// The declaration's name after the classes it is nested in (Outer::Inner::count_),
// taken from the node itself, not from the line it is written on, which may
// declare several or begin with a macro.
std::string name_in_classes(const clang::NamedDecl& decl)
{
    std::string name = name_of(decl);
    for (const clang::DeclContext* in = decl.getDeclContext(); in != nullptr && in->isRecord(); in = in->getParent())
        name = name_of(*llvm::cast<clang::RecordDecl>(in)) + "::" + name;
    return name;
}

class PrintBoundNodes : public MatchFinder::MatchCallback {
public:
    void run(const MatchFinder::MatchResult& result) override
    {
        const clang::SourceManager& sources = *result.SourceManager;
        for (const auto& [binding, node] : result.Nodes.getMap()) {
            const auto* decl = node.get<clang::NamedDecl>();
            if (decl == nullptr)
                continue;
            clang::PresumedLoc at = sources.getPresumedLoc(sources.getExpansionLoc(decl->getLocation()));
            if (at.isInvalid())
                continue;
            llvm::outs() << at.getFilename() << ':' << at.getLine() << ": " << binding << ": " << name_in_classes(*decl)
                         << '\n';
        }
    }
};

class MatchParsedDeclarations : public clang::ASTConsumer {
public:
    explicit MatchParsedDeclarations(std::vector<clang::ast_matchers::dynamic::DynTypedMatcher> matchers)
        : matchers_(std::move(matchers))
    {
    }

    bool HandleTopLevelDecl(clang::DeclGroupRef group) override
    {
        parsed_.insert(parsed_.end(), group.begin(), group.end());
        return true;
    }

    // Declarations read back from the precompiled header come here.
    void HandleInterestingDecl(clang::DeclGroupRef) override { }

    void HandleTranslationUnit(clang::ASTContext& context) override
    {
        if (context.getDiagnostics().hasErrorOccurred())
            return;
        context.setTraversalScope(parsed_);
        MatchFinder finder;
        for (const auto& matcher : matchers_)
            finder.addDynamicMatcher(matcher, &printer_);
        finder.matchAST(context);
    }

private:
    std::vector<clang::ast_matchers::dynamic::DynTypedMatcher> matchers_;
    PrintBoundNodes printer_;
    std::vector<clang::Decl*> parsed_;
};

class MatcherAction : public clang::PluginASTAction {
protected:
    std::unique_ptr<clang::ASTConsumer> CreateASTConsumer(clang::CompilerInstance&, llvm::StringRef) override
    {
        return std::make_unique<MatchParsedDeclarations>(matchers_);
    }

    bool ParseArgs(const clang::CompilerInstance&, const std::vector<std::string>& args) override
    {
        if (args.size() != 1) {
            llvm::errs() << "matcher_plugin: give the file of matchers as the one argument\n";
            return false;
        }
        auto file = llvm::MemoryBuffer::getFile(args[0]);
        if (!file) {
            llvm::errs() << "matcher_plugin: cannot read " << args[0] << "\n";
            return false;
        }
        llvm::SmallVector<llvm::StringRef> lines;
        (*file)->getBuffer().split(lines, '\n', -1, false);
        for (llvm::StringRef line : lines) {
            clang::ast_matchers::dynamic::Diagnostics errors;
            auto matcher = clang::ast_matchers::dynamic::Parser::parseMatcherExpression(line, &errors);
            if (!matcher) {
                llvm::errs() << "matcher_plugin: " << args[0] << ": " << errors.toStringFull() << "\n";
                return false;
            }
            matchers_.push_back(*matcher);
        }
        return true;
    }

    ActionType getActionType() override { return AddAfterMainAction; }

private:
    std::vector<clang::ast_matchers::dynamic::DynTypedMatcher> matchers_;
};

} // namespace

static clang::FrontendPluginRegistry::Add<MatcherAction>
    registration("matcher_plugin", "runs AST matchers over the declarations a unit parses itself");
