// A clang plugin of the lint (parse_checks.py builds it and loads it into
// each unit's parse): once the unit is parsed without an error, it runs
// clang's AST matchers, written as clang-query writes them, one expression a
// line in the file given as the plugin's argument, over the declarations the
// unit parsed itself, and prints each node a matcher binds by name as
// clang-query's "diag" output does:
//
//   /path/file.h:12:5: note: "public_field" binds here
//       int count = 0;
//       ^~~~~~~~~~~~~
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
#include "clang/Frontend/TextDiagnostic.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using clang::ast_matchers::MatchFinder;

class PrintBoundNodes : public MatchFinder::MatchCallback {
public:
    explicit PrintBoundNodes(clang::DiagnosticOptions& options) : options_(options) { }

    void run(const MatchFinder::MatchResult& result) override
    {
        for (const auto& [name, node] : result.Nodes.getMap()) {
            clang::SourceRange range = node.getSourceRange();
            if (range.isInvalid())
                continue;
            clang::TextDiagnostic out(llvm::outs(), result.Context->getLangOpts(), &options_);
            out.emitDiagnostic(clang::FullSourceLoc(range.getBegin(), *result.SourceManager),
                               clang::DiagnosticsEngine::Note, "\"" + name + "\" binds here",
                               clang::CharSourceRange::getTokenRange(range), llvm::None);
        }
    }

private:
    clang::DiagnosticOptions& options_;
};

class MatchParsedDeclarations : public clang::ASTConsumer {
public:
    MatchParsedDeclarations(std::vector<clang::ast_matchers::dynamic::DynTypedMatcher> matchers,
                            clang::DiagnosticOptions& options)
        : matchers_(std::move(matchers)), printer_(options)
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
    std::unique_ptr<clang::ASTConsumer> CreateASTConsumer(clang::CompilerInstance& compiler, llvm::StringRef) override
    {
        return std::make_unique<MatchParsedDeclarations>(matchers_, compiler.getDiagnosticOpts());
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
