#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/LineRole.h"
#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/Document/ScriptEntity.h"
#include "Norvelia/Kit/Timings.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace Norvelia {

class DocumentEntityTags;
class DocumentTextSync;
class EditorChromeFade;
class EditorFooter;
class EditorIndexPipeline;
class EditorPages;
class EditorPresentation;
class EditorVoiceWriting;
class FormatMarkerBar;
class ManuscriptDocument;
class SceneNavigator;

// Texts shorter than this (UTF-16 units) are indexed at once when loaded, so a small manuscript opens styled.
inline constexpr qsizetype immediateParseLimit = 12000;

// The parts of an editor window that the text and its index reach.
struct EditorTextFlowServices {
    EditorPages& pages;
    EditorIndexPipeline& pipeline;
    EditorPresentation& presentation;
    EditorChromeFade& chromeFade;
    EditorVoiceWriting& voiceWriting;
    SceneNavigator& navigator;
    FormatMarkerBar& markerBar;
    EditorFooter& footer;
    DocumentEntityTags& entityTags;
    Timings timings;
};

// The text of an editor window on its way through the window: the document's text into the view (with
// "\n" line breaks), every character edit back to the document at once and to the index pipeline, and
// each applied index into the pages' styling, the navigator, the footer and the marker bar. Nothing
// composed by an input method reaches the document or the index before it is committed. Also the commands
// that act on the text: revealing a range, formatting the caret's line and tagging a name. Main thread only.
class EditorTextFlow : public QObject {
    Q_OBJECT

public:
    EditorTextFlow(EditorTextFlowServices services, ManuscriptDocument& document, QObject* parent = nullptr);

    // Loads the document's text into the view, keeping the caret, and indexes it (at once when short). The
    // first load of a text opened at its start shows the body after its front matter near the top.
    void loadDocumentText();
    // Makes the view's text the document's as one undo step (another program changed the file), without
    // handing it back to the document; a change of megabytes goes in a head at a time, as opening loads a
    // text, and the author types on meanwhile. Loads it instead, and answers false, when the view cannot.
    bool takeDocumentTextAsEdit();
    // Tags a name of the script as a character, prop or scene; none removes its tag.
    void tagEntity(const QString& name, std::optional<ScriptEntityKind> kind);
    // Puts the caret on a range the navigator chose and shows it at 30 % of the height; in a long text still
    // being appended, once the appending has brought the range in.
    void revealRange(Kestrine::TextRange range);
    // Formats the caret's line as the role; a blank line first gives the line above the sentence mark it lacks.
    void applyLineRole(Kestrine::LineRole role);

private:
    void textEdited();
    void selectionChanged();
    // The pages' styling and known names, and the voice bar when the names changed.
    void styleAppliedIndex(const Kestrine::ScriptIndex& index);
    void updateLocationLabel();

    const EditorTextFlowServices services;
    QPointer<ManuscriptDocument> document;
    DocumentTextSync* const textSync;
    bool isLoading = false;
    bool firstRead = true;
};

}
