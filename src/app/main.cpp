// The program entry: the window, or a headless render to PNG.
#include "QuorinApplication.h"
#include "QuorinForm.h"
#include "QuorinVersion.h"
#include "CommandLine.h"
#include "InfoCommand.h"
#include "RenderCommand.h"
#include "TextRenderer.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* Usage =
    "Usage:\n"
    "  quorin [PRODUCT]                 open the viewer, loading PRODUCT if given\n"
    "  quorin --render OUT.png [VIEW OPTIONS] PRODUCT\n"
    "                                   draw PRODUCT as the viewer shows it (raster,\n"
    "                                   boundary lines and legend) into OUT.png,\n"
    "                                   without a window or display\n"
    "  quorin --info PRODUCT            describe PRODUCT: format, variable and units,\n"
    "                                   grid, extent, time coverage, valid and fill\n"
    "                                   cells, minimum, mean and maximum\n"
    "  quorin --help                    show this text\n"
    "  quorin --version                 show the version\n"
    "\n"
    "Options of --render and --info:\n"
    "  --variable NAME                  show the variable NAME of a netCDF product\n"
    "                                   (default: chlor_a, else the first 2-D one)\n"
    "\n"
    "Options of --render (without any, the product's own grid at 1:1):\n"
    "  --projection NAME                the view's projection, one of:\n"
    "                                   equirectangular, mercator, globe,\n"
    "                                   polar-north, polar-south, lambert,\n"
    "                                   van-der-grinten, azimuthal, gnomonic,\n"
    "                                   great-circle\n"
    "  --centre LON,LAT                 the view's centre in degrees (default 0,0)\n"
    "  --span DEGREES                   degrees of latitude across the view's\n"
    "                                   height (equirectangular, globe, polar,\n"
    "                                   azimuthal, gnomonic, great-circle)\n"
    "  --size WIDTHxHEIGHT              the picture's size (default 1920x1080)\n"
    "  --graticule                      draw meridians and parallels every 30\n"
    "                                   degrees, tropics and polar circles dotted\n"
    "\n"
    "PRODUCT is a Level-3 mapped product: a netCDF file (.nc), a raw L3m file, or\n"
    "either compressed as .bz2, which is decompressed once into a \".hdf4\" twin\n"
    "beside it.\n"
    "Exit status of --render and --info: 0 on success, 1 on any failure, whose\n"
    "message goes to standard error, 2 for arguments that make no sense.\n";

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

int Render(const quorin::TCommandLine& line)
{
    qInstallMessageHandler(QuietQtMessages);
    quorin::TextRenderer::EnsureApplication(); // offscreen: no display needed
    return quorin::RenderProduct(line.Output, line.Product, std::cerr, line.Read, line.View);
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
    using TMode = quorin::TCommandLine::TMode;
    const quorin::TCommandLine line = quorin::ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (!line.Error.empty()) {
        std::cerr << "quorin: " << line.Error << "\n" << Usage;
        return 2;
    }
    switch (line.Mode) {
    case TMode::Help:
        std::cout << Usage;
        return 0;
    case TMode::Version:
        std::cout << "quorin " << quorin::QuorinVersion << "\n";
        return 0;
    case TMode::Render:
        return Render(line);
    case TMode::Info:
        return quorin::ProductInfo(line.Product, std::cout, std::cerr, line.Read);
    case TMode::Window:
        break;
    }
    return RunWindow(argc, argv);
}
