// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A shown main window for the window tests, with its message boxes and
// dialogs recorded instead of shown.
#include "ProductFixture.h"
#include "QuorinForm.h"
#include "RasterView.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

// A shown window whose message boxes are recorded instead of shown.
struct Window {
    // `keepSettings`: start from what an earlier window saved.
    explicit Window(const QStringList& arguments = {}, bool keepSettings = false)
        : form((keepSettings ? 0 : ClearSettings(), arguments), "/nonexistent/no-boundaries.dat")
    {
        form.ShowMessageBox = [this](const QString& text, const QString& reason) {
            messages << text;
            reasons << reason;
        };
        form.AskOpenFile = [this](const QString& folder) {
            openFolders << folder;
            return openAnswer;
        };
        form.AskSaveFile = [this](const QString& suggestion) {
            saveSuggestions << suggestion;
            return saveAnswer;
        };
        form.AskOpenFolder = [this](const QString& folder) {
            openFolders << folder;
            return openFolderAnswer;
        };
        form.AskExportFile = [this](const QString& suggestion) {
            saveSuggestions << suggestion;
            return saveAnswer;
        };
        form.ShowAboutBox = [this](const QString& title, const QString& text) { abouts << title + "\n" + text; };
        // The tests' scroll positions are worked out for a small window,
        // whatever size a first run takes on the screen at hand.
        if (!keepSettings)
            form.resize(592, 406 + form.menuBar()->sizeHint().height());
        form.show();
    }
    // Shortcuts reach only the active window.
    void Activate()
    {
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        form.ImageDisplay->setFocus();
    }
    // Each window starts as on a first run.
    static int ClearSettings()
    {
        QSettings().clear();
        return 0;
    }
    // Loads run on their own thread: wait for the one running to be shown.
    void WaitForLoad() { EXPECT_TRUE(QTest::qWaitFor([this] { return !form.Loading(); }, 60000)); }
    void DropAndWait(const QStringList& files)
    {
        Drop(files);
        WaitForLoad();
    }
    // The start-up timer runs from the first show; a loaded machine may be
    // slow, so wait for it to have fired rather than for a fixed time.
    void WaitForStartup()
    {
        QTest::qWait(quorin::TFormQuorin::StartupDelayMs);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form.TimerStartup.isActive(); }, 10000));
        QTest::qWait(50);
    }

    void MoveMouse(int x, int y)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), form.ImageDisplay->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.ImageDisplay, &move);
    }

    void MoveMouseOver(QWidget* widget, QPoint p)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), widget->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
    }

    void Drop(const QStringList& files)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        // A drop reaches only the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &drop);
    }

    QString Panel0() const { return form.StatusPanel0->text(); }
    QString Panel1() const { return form.StatusPanel1->text(); }
    int VerticalScroll() const { return form.ScrollBoxDisplay->verticalScrollBar()->value(); }
    int HorizontalScroll() const { return form.ScrollBoxDisplay->horizontalScrollBar()->value(); }

    quorin::TFormQuorin form;
    // The pointer at a point of the scroll area's viewport.
    void MoveMouseInArea(QPoint area)
    {
        const QPoint p = area - form.ImageDisplay->pos();
        MoveMouse(p.x(), p.y());
    }
    QPoint Scroll() const { return {HorizontalScroll(), VerticalScroll()}; }

    QStringList messages;
    QStringList reasons;
    QStringList openFolders, saveSuggestions, abouts;
    QString openAnswer, saveAnswer, openFolderAnswer;
};

// A window showing the 9 km pattern product, whose every cell is known.
struct PatternWindow : Window {
    PatternWindow()
    {
        product = dir.File("pattern-9km.hdf");
        WritePatternProduct(product);
        DropAndWait({QString::fromStdString(product)});
    }
    TempDir dir;
    std::string product;
};
