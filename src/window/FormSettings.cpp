// SPDX-License-Identifier: GPL-3.0-or-later
// What the window keeps from one run to the next, in the settings store of
// the application's organisation and name.
#include "QuorinForm.h"

#include <QScreen>
#include <QSettings>
#include <QStyle>

namespace quorin {

namespace {
constexpr const char* GeometryKey = "window/geometry";
constexpr const char* LastFolderKey = "files/lastFolder";
constexpr const char* RecentKey = "files/recent";
constexpr const char* GraticuleKey = "view/graticule";
constexpr const char* ProjectionKey = "view/projection";
constexpr const char* CentreLonKey = "view/centreLon";
constexpr const char* CentreLatKey = "view/centreLat";
constexpr QSize FirstSize{1200, 800};
constexpr double FirstScreenShare = 0.85;
} // namespace

void TFormQuorin::ReadSettings()
{
    const QSettings settings;
    if (settings.contains(GeometryKey))
        restoreGeometry(settings.value(GeometryKey).toByteArray());
    else
        SetFirstGeometry();
    FLastFolder = settings.value(LastFolderKey).toString();
    FRecent = settings.value(RecentKey).toStringList().mid(0, RecentCount);
    FSession.Document().SetGraticule(settings.value(GraticuleKey, false).toBool());
    TViewPreset preset = TViewPreset::Equirectangular;
    if (PresetByName(settings.value(ProjectionKey).toString().toStdString(), preset))
        FSpec.Preset = preset;
    FSpec.CentreLon = settings.value(CentreLonKey, 0.0).toDouble();
    FSpec.CentreLat = settings.value(CentreLatKey, 0.0).toDouble();
    NormaliseCentre(FSpec.CentreLon, FSpec.CentreLat);
}

// A first run opens at a size that shows a good part of a product, centred
// on the screen, never larger than most of the space the screen offers.
void TFormQuorin::SetFirstGeometry()
{
    const QRect available = screen()->availableGeometry();
    const QSize size = FirstSize.boundedTo(available.size() * FirstScreenShare);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
}

void TFormQuorin::WriteSettings() const
{
    QSettings settings;
    settings.setValue(GeometryKey, saveGeometry());
    settings.setValue(LastFolderKey, FLastFolder);
    settings.setValue(RecentKey, FRecent);
    settings.setValue(GraticuleKey, FSession.Document().Graticule());
    settings.setValue(ProjectionKey, QString(PresetInfo(FSpec.Preset).Name));
    settings.setValue(CentreLonKey, FSpec.CentreLon);
    settings.setValue(CentreLatKey, FSpec.CentreLat);
}

} // namespace quorin
