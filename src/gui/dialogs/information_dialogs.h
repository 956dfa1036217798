#pragma once

#include "records/platform.h"

#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

// The texts of the Help menu's boxes and the ExifTool setup box's checks. The window shows them.
QString about_text();
// Help > Licenses Compliance: the program's licence and its components, the picture libraries of
// the thumbnails among them.
QString licenses_compliance_text();
// Photo, video and all supported extensions, with the common sources of such files.
QString supported_media_formats_text();

// Shows a long plain text in a modal box that fits the screen it opens on: the text scrolls inside
// it, and OK stays in reach. `available` is that screen's available area (empty: the parent's).
void exec_text_box(QWidget *parent, const QString &title, const QString &text, QRect available = {});

// Where the running program lives: the executable's folder with links resolved, else the working
// folder. The setup box looks there for ExifTool, its installers and the setup script.
QString exiftool_program_folder();

// What the setup box found in the program folder and on the search path, and what it offers.
struct ExifToolSetup {
    QString program_folder;
    QString text;
    QString script_path; // Windows: the setup script, empty when it is missing
    QString installer_path; // the newest bundled installer, empty when there is none
    bool offers_installer = false; // only macOS opens an installer package
};

// The one place the setup box differs by platform. Every probe that fails counts as missing.
ExifToolSetup exiftool_setup_state(OsPlatform platform, const QString &program_folder);

enum class ExifToolSetupChoice { Close, RunScript, OpenInstaller, OpenFolder };

// Shows the modal "ExifTool Setup" box and answers which button closed it.
ExifToolSetupChoice exec_exiftool_setup_box(QWidget *parent, const ExifToolSetup &setup);

// What the desktop is asked to do after the setup box closed.
struct DesktopLaunch {
    enum class Kind { None, OpenFolder, StartDetached };
    Kind kind = Kind::None;
    QString folder; // OpenFolder
    QString program; // StartDetached
    QStringList arguments;
};

DesktopLaunch exiftool_setup_launch(
    OsPlatform platform, const ExifToolSetup &setup, ExifToolSetupChoice choice);
