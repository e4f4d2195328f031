// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the MIME type that Qt gives each file named on the command line, by
// name and content as a file dialog or a file manager built on Qt would.
// The install check compares it with the desktop's own answer.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QMimeDatabase types;
    for (const QString& path : app.arguments().mid(1))
        out << types.mimeTypeForFile(path).name() << '\n';
    return 0;
}
