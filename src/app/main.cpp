// The program entry: the window, or a headless render to PNG.
#include "QuorinApplication.h"
#include "QuorinForm.h"
#include "RenderCommand.h"
#include "TextRenderer.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr const char* Usage =
    "Usage:\n"
    "  quorin [PRODUCT]                 open the viewer, loading PRODUCT if given\n"
    "  quorin --render OUT.png PRODUCT  draw PRODUCT as the viewer shows it (raster,\n"
    "                                   boundary lines and legend) into OUT.png,\n"
    "                                   without a window or display\n"
    "  quorin --help                    show this text\n"
    "\n"
    "PRODUCT is a Level-3 mapped chlorophyll product file, or its .bz2; a .bz2 is\n"
    "decompressed once into a \".hdf4\" twin beside it.\n"
    "Exit status of --render: 0 when the picture was written, 1 on any failure,\n"
    "whose message goes to standard error.\n";

bool HasDisplay()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// Scripts read the render's standard error: only its own messages go there,
// not the platform's remarks about the session it runs in.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << message.toStdString() << "\n";
}

int Render(const std::string& output, const std::string& product)
{
    qInstallMessageHandler(QuietQtMessages);
    quorin::TextRenderer::EnsureApplication(); // offscreen: no display needed
    return quorin::RenderProduct(output, product, std::cerr);
}

int RunWindow(int argc, char** argv)
{
    if (!HasDisplay()) {
        std::cerr << "quorin: no display found. To draw a product without a window, use\n"
                     "  quorin --render OUT.png PRODUCT\n";
        return 1;
    }
    quorin::QuorinApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    quorin::TFormQuorin form(arguments);
    form.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << Usage;
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--render") == 0) {
        if (argc != 4) {
            std::cerr << Usage;
            return 2;
        }
        return Render(argv[2], argv[3]);
    }
    return RunWindow(argc, argv);
}
