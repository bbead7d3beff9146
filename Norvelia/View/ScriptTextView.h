#pragma once

#include "Document/ScriptEntity.h"
#include "Foundation/TextRange.h"
#include "Screenplay/ScriptIndex.h"
#include "View/LineFlash.h"
#include "View/ScriptStyleSheet.h"
#include "View/ScriptStyler.h"
#include "View/ScriptTextDocument.h"
#include "View/TextContainerInset.h"

#include <QList>
#include <QTextEdit>

#include <optional>

namespace Norvelia {

// The editing view of one manuscript. The text is plain markup with "\n" line breaks; everything the author
// sees beyond the characters is formats that the view writes from the script index the editor window hands
// it: role fonts and paragraphs, markers that are nearly invisible except on the caret's line, bold markup,
// tagged names, the plain look of notes and the monospaced code view. Restyling is incremental (only the
// lines that changed since the last index) and never reaches the text-changed signal, an undo history or
// the modified flag. Besides the text the view draws scene numbers in its margin, a placeholder while the
// text is empty and a flash over a jump target, and it can keep the caret's line at a reading height.
//
// The caret's line and focus dimming are painted by each view over the text (its extra selections), never
// written into the document, so moving the caret changes nothing there. The second page of the dual-page
// layout is a second view on the same ScriptTextDocument, marked as a secondary mirror: it never writes
// formats, and shows only its own caret's line, dimming and flash. The two pages share one layout (and the
// text's margins), so they must be given the same width. The first page owns the document: the second one
// must go first.
//
// A QTextEdit, not a QPlainTextEdit (whose layout ignores alignment, indents and line spacing), styled
// through the document rather than a QSyntaxHighlighter (which cannot set paragraph formats). Main thread
// only.
class ScriptTextView : public QTextEdit {
    Q_OBJECT

public:
    // The smallest and largest font scale.
    static constexpr qreal smallestFontScale = 0.85;
    static constexpr qreal largestFontScale = 1.45;

    // A view on a new empty document of its own.
    explicit ScriptTextView(QWidget* parent = nullptr);
    // A view on the document of another view, which keeps owning it.
    explicit ScriptTextView(ScriptTextDocument* sharedDocument, QWidget* parent = nullptr);

    ScriptTextDocument* scriptDocument() const { return textDocument; }

    // The text with "\n" line breaks.
    QString toRawText() const { return textDocument->toRawText(); }
    // Loads a text: not an edit. Every line break becomes "\n". In script mode the text comes in styled, as
    // from an index of it (so the next index finds nothing to restyle); in note mode and the code view it
    // waits for the next index.
    void setRawText(const QString& text);

    const QList<ScriptEntity>& taggedEntities() const { return entities; }
    // The names to highlight; they show from the next restyle.
    void setTaggedEntities(const QList<ScriptEntity>& taggedEntities) { entities = taggedEntities; }

    bool isSourceMode() const { return sourceMode; }
    bool isNoteMode() const { return noteMode; }
    // The index whose styling the document wears.
    const std::optional<Kestrine::ScriptIndex>& styledIndex() const { return shownIndex; }
    // Script mode: the number of the line shown as the caret's line.
    std::optional<qsizetype> activeStyledLineIndex() const { return activeLine; }
    // Note mode: the range of the line shown as the caret's line.
    std::optional<Kestrine::TextRange> activeNoteLineRange() const { return activeNoteLine; }
    // What the edits since the last restyle covered.
    std::optional<Kestrine::TextRange> dirtyRange() const { return editedRange; }
    // The key being handled arrived while the input method was composing.
    bool beganKeyWithMarkedText() const { return isKeyFromMarkedText; }
    // The input method is composing text that is not yet part of the document.
    bool hasMarkedText() const;

    bool isDualPagePane() const { return dualPagePane; }
    void setDualPagePane(bool isPane);
    bool isSecondaryMirror() const { return secondaryMirror; }
    void setSecondaryMirror(bool isMirror) { secondaryMirror = isMirror; }
    bool isImmersiveDimmingEnabled() const { return dimmingEnabled; }
    void setImmersiveDimmingEnabled(bool isEnabled);

    // The scale of every script font, kept within [smallestFontScale, largestFontScale]; a change of more
    // than 0.001 restyles the text.
    qreal fontScale() const { return scale; }
    void setFontScale(qreal fontScale);

    // The space between the view's edges and its text.
    TextContainerInset textContainerInset() const;

    // Restyles the text from a new index of it: only the lines that differ from the last index (the whole
    // text with `force`, after a change of mode, scale or appearance). An index of another text (its length
    // differs) is ignored, and so is every index while the input method composes.
    void applyStyledIndex(const Kestrine::ScriptIndex& index, bool isSourceMode, bool isNoteMode, bool force);
    // Shows the caret's line as the active one, after the caret moved.
    void refreshActiveLine();
    // In focus mode dims everything but the caret's paragraph (with the cue of a dialogue line); out of it
    // takes the dimming away.
    void applyImmersiveDimming();
    // Recomputes the text's margins from the view's width and mode.
    void updateTextContainerInset();
    // Scrolls so that the caret's line sits at 42 % of the visible height.
    void scrollCaretToReadingLine();
    // Briefly highlights the line that holds `position`.
    void flashLine(qsizetype position);
    const LineFlash& lineFlash() const { return flash; }

    // Hears the range of every line restyled into the document.
    void setLineStyledObserver(ScriptStyler::LineObserver observer) { lineStyledObserver = std::move(observer); }

signals:
    // Characters of the text were edited (typed, pasted, committed by the input method or replaced by a
    // command): `removed` characters at `position` became `added` new ones. Never sent for a restyle or a
    // load. Every view of a document reports every edit of it.
    void charactersEdited(qsizetype position, qsizetype removed, qsizetype added);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUp();
    // The looks at the current scale in the current appearance.
    const ScriptStyleSheet& scriptStyleSheet() const;
    void fontScaleDidChange(qreal oldScale);
    void applyAppearance();
    void restyleEverything();
    void noteCharactersEdited(qsizetype position, qsizetype removed, qsizetype added);
    void noteTextLoaded();
    void noteCaretMoved();
    // Puts the looks of the caret's line and of focus dimming on the view.
    void refreshOverlays();
    void setTypingFormat(const QTextCharFormat& format);
    // The role whose look typing takes: that of the caret's line, an action for a blank line or none.
    Kestrine::LineRole typingRole(const Kestrine::ScriptIndex& index) const;
    bool isIndexOfText(const Kestrine::ScriptIndex& index) const;
    qsizetype caretPosition() const;

    ScriptTextDocument* textDocument = nullptr;
    QList<ScriptEntity> entities;
    bool sourceMode = false;
    bool noteMode = false;
    std::optional<Kestrine::ScriptIndex> shownIndex;
    std::optional<qsizetype> activeLine;
    std::optional<Kestrine::TextRange> activeNoteLine;
    std::optional<Kestrine::TextRange> editedRange;
    std::optional<Kestrine::TextRange> dimmingFocus;
    bool isKeyFromMarkedText = false;
    bool isAdjustingInset = false;
    bool dualPagePane = false;
    bool secondaryMirror = false;
    bool dimmingEnabled = false;
    // A full restyle was asked for (new scale or appearance) while the index did not fit the text.
    bool isFullRestyleDue = false;
    qreal scale = 1.0;
    mutable std::optional<ScriptStyleSheet> looks;
    LineFlash flash;
    ScriptStyler::LineObserver lineStyledObserver;
};

}
