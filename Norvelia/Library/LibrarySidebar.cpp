/*
 * Builds the sidebar's widgets, places them by hand and passes user actions to three helpers: the
 * tree fills the outline, the searcher runs queries and the commands act on items. A change in the
 * library rebuilds the roots, after which the outline shows either search results or the folder
 * tree, depending on whether a query stands. Code that clears the search field must refresh the
 * outline itself. Visibility changes must come before layoutViews, which reads the hidden flags to
 * decide where things go.
 */
#include "Norvelia/Library/LibrarySidebar.h"

#include "Norvelia/Document/DocumentModeStore.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AfterFirstPaint.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/ShortcutText.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/Library/LibrarySidebarCommands.h"
#include "Norvelia/Library/LibrarySidebarSearch.h"
#include "Norvelia/Library/LocalFolderLibrary.h"
#include "Norvelia/Library/SidebarCellDelegate.h"
#include "Norvelia/Library/SidebarEmptyCard.h"
#include "Norvelia/Library/SidebarFolderPicker.h"
#include "Norvelia/Library/SidebarModel.h"
#include "Norvelia/Library/SidebarOutlineView.h"
#include "Norvelia/Library/SidebarSymbols.h"
#include "Norvelia/Library/SidebarTree.h"
#include "Norvelia/Platform/ContrastPreference.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Construction, layout and appearance of the library sidebar, and what its outline shows: the tree, or the
// results of the search field.

namespace Norvelia {

namespace {

// Tab focus alone means that a click does not take the keyboard focus from where the author is
// typing. The fixed size of 24 is also counted on by the arithmetic in layoutViews.
QToolButton* makeHeaderButton(const QString& identifier, const QString& accessibleName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(identifier);
    button->setAccessibleName(accessibleName);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(24, 24);
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Starts from the widget's present palette, so roles that are not named keep their colours.
void setColors(QWidget* widget, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colors)
{
    QPalette palette = widget->palette();
    for (const auto& [role, color] : colors)
        palette.setColor(role, color);
    widget->setPalette(palette);
}

}

LibrarySidebar::LibrarySidebar(LocalFolderLibrary& library, LibrarySidebarServices services, QWidget* parent)
    : LibraryPanel(parent)
    , library(library)
    , hoverHint(services.hoverHint)
    , titleLabel(new QLabel(u"文稿"_s, this))
    , newFile(makeHeaderButton(u"library.newFile"_s, u"新建文稿"_s, this))
    , plus(makeHeaderButton(u"library.addFolder"_s, u"添加本地文件夹"_s, this))
    , search(new QLineEdit(this))
    , model(new SidebarModel(this))
    , delegate(new SidebarCellDelegate(this))
    , outlineView(new SidebarOutlineView(this))
    , card(new SidebarEmptyCard(this))
    , status(new QLabel(this))
    , searchIcon(new QAction(this))
    , tree(new SidebarTree(library, *model, *outlineView, *search, activeFile, this))
    , searcher(new LibrarySidebarSearch(library, *model, *tree, *services.clock, services.searchDelay, this))
    , commands(new LibrarySidebarCommands(library, *model, *tree,
          services.folderPicker ? services.folderPicker : SidebarFolderPicker::system(), activeFile, *this))
    , look(SidebarLook::of(Appearance::dark))
{
    connect(searcher, &LibrarySidebarSearch::requested, this, &LibrarySidebar::searchRequested);
    connect(searcher, &LibrarySidebarSearch::statusChanged, this, &LibrarySidebar::setStatus);
    connect(commands, &LibrarySidebarCommands::openRequested, this, &LibraryPanel::onOpenFile);
    connect(commands, &LibrarySidebarCommands::newFileRequested, this, &LibraryPanel::onNewFile);
    connect(commands, &LibrarySidebarCommands::foldersAdded, this, &LibrarySidebar::showAddedRoots);
    buildInterface();
    // Applied without a condition, because updateLibraryAppearance does nothing when the
    // appearance already matches the stored look; a dark start would otherwise leave the widgets
    // without colours and icons.
    applyLook(look);
    updateLibraryAppearance();
    connect(&library, &LocalFolderLibrary::changed, this, &LibrarySidebar::rebuildRoots);
    // The signal reports later changes only, so the roots the library has already are shown by
    // this first call.
    rebuildRoots();
}

LibrarySidebar::~LibrarySidebar()
{
    // The child objects are destroyed after this body, in the base class, so the search is stopped
    // while the model and the tree it works with still exist.
    searcher->cancel();
}

void LibrarySidebar::buildInterface()
{
    setObjectName(u"documentLibrary"_s);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumWidth(160);

    titleLabel->setFont(ViewFonts::systemFont(16.5, QFont::DemiBold));

    connect(newFile, &QToolButton::clicked, this, [this] {
        if (hoverHint)
            hoverHint->hide();
        const std::unique_ptr<QMenu> menu = newFileMenu();
        // exec returns once the menu has closed, so the menu outlives its use here. It opens 4
        // pixels below the button's lower left corner.
        menu->exec(newFile->mapToGlobal(QPoint(0, newFile->height() + 4)));
    });
    connect(plus, &QToolButton::clicked, this, &LibrarySidebar::addFolder);
    installHoverHint(newFile, [] {
        const QString screenplay = shortcutText(QKeySequence(Qt::CTRL | Qt::Key_N));
        const QString note = shortcutText(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
        return std::optional(HoverHint::Spec {u"新建文稿"_s,
            u"点击选择「新建剧本（"_s + screenplay + u"）」或「新建笔记（"_s + note + u"）」"_s, screenplay, false});
    });
    installHoverHint(plus, [] { return std::optional(HoverHint::Spec {u"添加本地文件夹"_s, u"将本地剧本目录加入左侧索引"_s, QString(), false}); });

    search->setObjectName(u"library.search"_s);
    search->setPlaceholderText(u"搜索文稿"_s);
    search->setFont(ViewFonts::systemFont(12));
    search->setFrame(false);
    // The clear button's icon is looked up in the icon theme, which the first window need not wait for: the
    // button only shows over text.
    runAfterFirstPaint(*search, [this] { search->setClearButtonEnabled(true); });
    search->setAttribute(Qt::WA_MacShowFocusRect, false);
    search->setAccessibleName(u"按文件名搜索文稿"_s);
    // The filter sees keys before the field does, which lets Down, Return and Escape act on the
    // outline.
    search->installEventFilter(this);
    // textEdited is not sent when code calls clear(), so the callers of clear() below update the
    // outline themselves.
    connect(search, &QLineEdit::textEdited, this, &LibrarySidebar::searchTextEdited);

    outlineView->setObjectName(u"library.outline"_s);
    outlineView->setAccessibleName(u"文件夹和文稿"_s);
    outlineView->setModel(model);
    outlineView->setItemDelegate(delegate);
    outlineView->setHeaderHidden(true);
    outlineView->setIndentation(13);
    outlineView->setFrameShape(QFrame::NoFrame);
    outlineView->setSelectionMode(QAbstractItemView::SingleSelection);
    outlineView->setSelectionBehavior(QAbstractItemView::SelectRows);
    outlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outlineView->setExpandsOnDoubleClick(false);
    outlineView->setAnimated(false);
    outlineView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outlineView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outlineView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    outlineView->setAutoFillBackground(false);
    // With neither the view nor its viewport filled, the background painted by the panel shows
    // through.
    outlineView->viewport()->setAutoFillBackground(false);
    outlineView->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A click acts through `clicked` alone: Qt sends no second one for a double click, and a click on a
    // folder's arrow is the view's own.
    connect(outlineView, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // An index without an item is ignored.
        if (SidebarItem* item = SidebarModel::itemOf(index))
            commands->activateItem(*item);
    });
    connect(outlineView, &SidebarOutlineView::onReturn, commands, &LibrarySidebarCommands::activateSelection);
    // These are stored functions rather than signals, so the view gets the commands' return values
    // back.
    outlineView->onRemoveRoot = [this] { return commands->removeSelectedRoot(); };
    outlineView->contextMenu = [this](const QModelIndex& index) { return commands->contextMenu(index); };

    connect(card->newScreenplayButton(), &QPushButton::clicked, this, [this] { createNewFile(DocumentMode::screenplay); });
    connect(card->newNoteButton(), &QPushButton::clicked, this, [this] { createNewFile(DocumentMode::note); });
    connect(card->addFolderButton(), &QPushButton::clicked, this, &LibrarySidebar::addFolder);

    status->setObjectName(u"library.status"_s);
    status->setFont(ViewFonts::systemFont(11));
    status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::NoTextInteraction);
    status->hide();

    setTabOrder(search, outlineView);
    layoutViews();
}

// Places the views from top to bottom, with top as the running edge. It runs again after a resize,
// a change of status text or a change of what is hidden.
void LibrarySidebar::layoutViews()
{
    constexpr int margin = 16;
    // At the panel width of 196 this is 164: the title gets 164 - 48 - 12 = 104 and ends at 120,
    // the new-file button starts at 126 and the add button at 156. The lower bound of zero keeps a
    // very narrow panel from giving negative sizes.
    const int contentWidth = std::max(0, width() - 2 * margin);
    int top = 18;
    const int headerHeight = std::max(newFile->height(), titleLabel->sizeHint().height());
    titleLabel->setGeometry(margin, top, std::max(0, contentWidth - 2 * 24 - 12), headerHeight);
    // The buttons keep to the right edge; the new-file button takes the place of a hidden add button.
    const int buttonTop = top + (headerHeight - 24) / 2;
    // The add button moves first, since the new-file button takes its position from it.
    plus->move(margin + contentWidth - 24, buttonTop);
    newFile->move(plus->isHidden() ? plus->x() : plus->x() - 6 - 24, buttonTop);
    top += headerHeight;
    // isHidden tells whether the field was hidden explicitly; isVisible would also be false before
    // the window is shown, and the first layout would leave no room for the field.
    if (!search->isHidden()) {
        top += 11;
        const int searchHeight = std::max(24, search->sizeHint().height());
        search->setGeometry(margin, top, contentWidth, searchHeight);
        top += searchHeight;
    }
    top += 14;
    // The outline and the card start at the same height; the card is shown only while there are no
    // roots.
    outlineView->setGeometry(6, top, std::max(0, width() - 12), std::max(0, height() - top - 6));
    card->setGeometry(14, top, std::max(0, width() - 28), card->heightForWidth(std::max(0, width() - 28)));
    const QFontMetrics statusMetrics(status->font());
    const int statusWidth = std::max(0, width() - 24);
    // Long messages are cut at three lines: with a line spacing of 14 the label is at most 42
    // high. The full text remains in the tool tip.
    const int statusHeight = std::min(status->heightForWidth(statusWidth), 3 * statusMetrics.lineSpacing());
    status->setGeometry(12, top + 40, statusWidth, std::max(0, statusHeight));
}

void LibrarySidebar::resizeEvent(QResizeEvent* event)
{
    LibraryPanel::resizeEvent(event);
    layoutViews();
}

void LibrarySidebar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), look.background);
}

void LibrarySidebar::changeEvent(QEvent* event)
{
    LibraryPanel::changeEvent(event);
    // applyLook sets palettes on the child widgets and not on the panel, so this reaction does not
    // trigger itself.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateLibraryAppearance();
}

void LibrarySidebar::updateLibraryAppearance()
{
    const Appearance appearance =
        sidebarAppearance(appearanceShownBy(palette()), ContrastPreference::wantsIncreasedContrast());
    // An unchanged appearance skips the rebuilding of icons and palettes.
    if (appearance != look.appearance)
        applyLook(SidebarLook::of(appearance));
}

void LibrarySidebar::applyLook(const SidebarLook& newLook)
{
    // Stored first, because the colours below are read from the member. The constructor passes the
    // member itself, which makes this a harmless self-assignment.
    look = newLook;
    setColors(titleLabel, {{QPalette::WindowText, look.ink}});
    // Taken out and added again so that the field sets up its leading icon from the new image; on
    // the first call there is nothing to remove.
    search->removeAction(searchIcon);
    searchIcon->setIcon(sidebarSymbolIcon(SidebarSymbol::magnifier, look.tertiaryInk, 14));
    search->addAction(searchIcon, QLineEdit::LeadingPosition);
    newFile->setIcon(sidebarSymbolIcon(SidebarSymbol::newDocument, look.secondaryInk, 16));
    plus->setIcon(sidebarSymbolIcon(SidebarSymbol::addFolder, look.secondaryInk, 16));
    for (QToolButton* button : {newFile, plus})
        setColors(button, {{QPalette::Button, look.softFill}, {QPalette::ButtonText, look.secondaryInk}});
    setColors(search, {{QPalette::Base, look.softFill}, {QPalette::Text, look.ink},
        {QPalette::PlaceholderText, look.tertiaryInk}, {QPalette::Highlight, look.accentTint},
        {QPalette::HighlightedText, look.ink}});
    // The transparent highlight keeps the palette from filling selected rows; the delegate and the
    // view receive the look separately below.
    setColors(outlineView, {{QPalette::Base, Qt::transparent}, {QPalette::Window, Qt::transparent},
        {QPalette::Text, look.secondaryInk}, {QPalette::WindowText, look.secondaryInk},
        {QPalette::Highlight, Qt::transparent}, {QPalette::HighlightedText, look.ink},
        {QPalette::Button, look.softFill}, {QPalette::Mid, look.hairline}, {QPalette::Dark, look.hairline}});
    setColors(status, {{QPalette::WindowText, look.secondaryInk}});
    delegate->setLook(look);
    outlineView->setLook(look);
    card->setLook(look);
    // The panel's own background depends on the look too, and changing the children's palettes
    // would not repaint it.
    update();
}

bool LibrarySidebar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search) {
        // Unfinished input method text, such as "ni" before a character is chosen, marks a
        // composition. Until it is committed or the field loses focus, keys go on to the field, so
        // Return does not open a result in the middle of a word. The event itself still reaches
        // the field.
        if (event->type() == QEvent::InputMethod)
            isComposing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        else if (event->type() == QEvent::FocusOut)
            isComposing = false;
        else if (event->type() == QEvent::KeyPress && !isComposing)
            return handleSearchKey(*static_cast<QKeyEvent*>(event));
    }
    return LibraryPanel::eventFilter(watched, event);
}

bool LibrarySidebar::hasRoots() const
{
    return !model->roots().empty();
}

void LibrarySidebar::focusSearchOrAdd()
{
    if (hasRoots())
        search->setFocus(Qt::ShortcutFocusReason);
    else
        card->addFolderButton()->setFocus(Qt::ShortcutFocusReason);
}

void LibrarySidebar::addFolder()
{
    commands->addFolder();
}

void LibrarySidebar::createNewFile(DocumentMode mode)
{
    commands->createNewFile(mode);
}

std::unique_ptr<QMenu> LibrarySidebar::newFileMenu()
{
    return commands->newFileMenu();
}

std::unique_ptr<QMenu> LibrarySidebar::contextMenu(const QModelIndex& index)
{
    return commands->contextMenu(index);
}

// What the outline shows

void LibrarySidebar::rebuildRoots()
{
    // Must come first, because hasRoots answers from the model's roots.
    tree->rebuildRoots();
    const bool isEmpty = !hasRoots();
    plus->setHidden(isEmpty);
    search->setHidden(isEmpty);
    // A query left in the hidden field would otherwise still stand below and start a search with
    // no folders.
    if (isEmpty)
        search->clear();
    card->setVisible(isEmpty);
    layoutViews();

    // A standing query is run again, so its results follow the changed library instead of giving
    // way to the tree.
    if (tree->queryStands())
        searcher->start(true);
    else
        showLibraryTree();
}

void LibrarySidebar::showLibraryTree()
{
    // Cancelled before the tree is shown, so that a search still under way does not replace it or
    // set a status afterwards.
    searcher->cancel();
    setStatus(std::nullopt);
    tree->showLibraryTree();
}

void LibrarySidebar::showAddedRoots(const QSet<QUuid>& rootIDs)
{
    // Cleared before the rebuild, which then takes the tree branch; the new roots could not be
    // expanded among search results. With several new roots, the last one scrolled to decides the
    // final position.
    search->clear();
    rebuildRoots();
    for (const std::unique_ptr<SidebarItem>& root : model->roots()) {
        if (!rootIDs.contains(root->rootID()))
            continue;
        tree->expand(*root);
        outlineView->scrollTo(model->indexOf(root.get()));
    }
}

void LibrarySidebar::setActiveFile(const QString& filePath, bool force)
{
    // Stored in standardised form, so "/a/./b.txt" counts as the same file as "/a/b.txt". An empty
    // path stays empty and means no file.
    const QString standardized = filePath.isEmpty() ? QString() : DocumentModeStore::standardizedPath(filePath);
    if (!force && standardized == activeFile)
        return;
    // Set before the tree is told, as the tree was given this member at construction.
    activeFile = standardized;
    tree->followActiveFile();
}

bool LibrarySidebar::isRevealPending() const
{
    return tree->isRevealPending();
}

const QSet<SidebarItem::Key>& LibrarySidebar::expandedKeys() const
{
    return tree->expandedKeys();
}

QString LibrarySidebar::query() const
{
    return tree->query();
}

void LibrarySidebar::searchTextEdited()
{
    if (tree->queryStands())
        searcher->start(false);
    else
        showLibraryTree();
}

// No text hides the label. The layout runs again because the label's height depends on how the
// text wraps.
void LibrarySidebar::setStatus(const std::optional<QString>& text)
{
    status->setText(text.value_or(QString()));
    status->setToolTip(text.value_or(QString()));
    status->setVisible(text.has_value());
    layoutViews();
}

// Answers true when the key was used, which keeps it from the field; false lets the field handle
// it as usual.
bool LibrarySidebar::handleSearchKey(const QKeyEvent& event)
{
    // The mask leaves out the keypad modifier, so Enter on the numeric keypad still counts as a
    // plain key.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Down: {
        const QModelIndex first = model->index(0, 0);
        if (!first.isValid())
            return false;
        outlineView->setFocus(Qt::OtherFocusReason);
        // A row that is already selected stays selected; without one, the first row is taken.
        const QModelIndexList selected = outlineView->selectionModel()->selectedRows();
        tree->selectRow(selected.isEmpty() || selected.first() == first ? first : selected.first());
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return opens the first result, and only while a query stands and has results; otherwise
        // the field keeps the key.
        if (!tree->queryStands() || model->results().empty())
            return false;
        commands->activateItem(*model->results().front());
        return true;
    case Qt::Key_Escape:
        if (!tree->queryStands())
            return false;
        // Clearing from code sends no textEdited, so the tree is brought back explicitly.
        search->clear();
        showLibraryTree();
        return true;
    default:
        return false;
    }
}

}
