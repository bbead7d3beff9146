#pragma once

// Shared pieces of the library sidebar's tests: a shown sidebar over a library of real folders, a folder
// picker that answers at once and records its alerts, a clock that moves on while the test waits, and the
// outline's rows as text.

#include "LibraryTestSupport.h"
#include "ManualClock.h"
#include "Norvelia/Library/LibrarySidebar.h"
#include "Norvelia/Library/SidebarFolderPicker.h"
#include "Norvelia/Library/SidebarModel.h"
#include "Norvelia/Library/SidebarOutlineView.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace SidebarTestSupport {

using namespace LibraryTestSupport;

// Chooses the folders the test gives it and keeps the alerts instead of showing them.
class FakeFolderPicker : public SidebarFolderPicker {
public:
    QList<QUrl> chooseFolders(QWidget*, const QString&) override
    {
        ++runs;
        return std::exchange(chosen, {});
    }
    void showAddFailures(QWidget*, const QString& message, const QString& details) override
    {
        alerts.append(message + u"\n"_s + details);
    }

    QList<QUrl> chosen;
    QStringList alerts;
    int runs = 0;
};

class SidebarFixture : public LibraryFixture {
protected:
    // A sidebar of the usual width, shown, over the library.
    LibrarySidebar& makeSidebar(LocalFolderLibrary& library, std::chrono::milliseconds searchDelay = 5ms)
    {
        sidebar = std::make_unique<LibrarySidebar>(library, LibrarySidebarServices {picker, clock, searchDelay, nullptr});
        sidebar->resize(LibraryPanel::panelWidth, 640);
        QObject::connect(sidebar.get(), &LibraryPanel::onOpenFile, [this](const QString& path) { opened.append(path); });
        QObject::connect(sidebar.get(), &LibraryPanel::onNewFile,
            [this](const std::optional<QString>& folder, DocumentMode mode) { newFiles.append({folder, mode}); });
        sidebar->show();
        sidebar->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sidebar.get()));
        return *sidebar;
    }

    // Types the text into the search field as an input method commits it, one character at a time.
    void typeInSearch(const QString& text) const
    {
        for (const QChar character : text) {
            QInputMethodEvent commit;
            commit.setCommitString(character);
            QApplication::sendEvent(sidebar->searchField(), &commit);
        }
    }

    // The shown rows from the top, each indented by two blanks a level.
    QStringList rows() const
    {
        QStringList titles;
        SidebarOutlineView* outline = sidebar->outline();
        for (QModelIndex index = outline->model()->index(0, 0); index.isValid(); index = outline->indexBelow(index)) {
            int depth = 0;
            for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
                ++depth;
            titles.append(QString(depth * 2, u' ') + SidebarModel::itemOf(index)->title());
        }
        return titles;
    }

    // Waits for the condition, the clock moving a millisecond on at each round, so that the search's pause
    // ends while the test waits for what follows it.
    bool waitFor(const std::function<bool()>& condition) const
    {
        return QTest::qWaitFor(
            [&] {
                clock->advance(std::chrono::milliseconds(1));
                return condition();
            },
            20000);
    }

    bool waitForRows(const QStringList& expected) const
    {
        const bool isShown = waitFor([&] { return rows() == expected; });
        EXPECT_EQ(rows(), expected);
        return isShown;
    }

    // The index of the first shown row with the title.
    QModelIndex rowIndex(const QString& title) const
    {
        SidebarOutlineView* outline = sidebar->outline();
        for (QModelIndex index = outline->model()->index(0, 0); index.isValid(); index = outline->indexBelow(index)) {
            if (SidebarModel::itemOf(index)->title() == title)
                return index;
        }
        ADD_FAILURE() << "no row " << title.toStdString();
        return {};
    }

    QPoint rowCenter(const QString& title) const
    {
        return sidebar->outline()->visualRect(rowIndex(title)).center();
    }

    // A double click through the window, so the window system makes the events of a real one.
    void doubleClick(const QString& title) const
    {
        const QPoint point = sidebar->outline()->viewport()->mapTo(sidebar.get(), rowCenter(title));
        QTest::mouseDClick(sidebar->windowHandle(), Qt::LeftButton, {}, point);
    }

    void selectRow(const QString& title) const
    {
        sidebar->outline()->selectionModel()->setCurrentIndex(
            rowIndex(title), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QString selectedTitle() const
    {
        const QModelIndexList selected = sidebar->outline()->selectionModel()->selectedRows();
        return selected.isEmpty() ? QString() : SidebarModel::itemOf(selected.first())->title();
    }

    static QStringList actionTexts(const QMenu* menu)
    {
        QStringList texts;
        if (!menu)
            return texts;
        for (const QAction* action : menu->actions())
            texts.append(action->isSeparator() ? u"-"_s : action->text());
        return texts;
    }

    struct NewFile {
        std::optional<QString> folder;
        DocumentMode mode;
        bool operator==(const NewFile&) const = default;
    };

    std::shared_ptr<FakeFolderPicker> picker = std::make_shared<FakeFolderPicker>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<LibrarySidebar> sidebar;
    QStringList opened;
    QList<NewFile> newFiles;
};

}
