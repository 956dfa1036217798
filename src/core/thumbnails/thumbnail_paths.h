#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// The sizes of the shared thumbnail cache, a folder each; a picture's longest side is at most the
// size's pixels (128, 256, 512, 1024).
enum class ThumbnailSize : quint8 { Normal, Large, XLarge, XXLarge };
inline constexpr std::array<ThumbnailSize, 4> kThumbnailSizes
    = { ThumbnailSize::Normal, ThumbnailSize::Large, ThumbnailSize::XLarge, ThumbnailSize::XXLarge };

int thumbnail_pixels(ThumbnailSize size);
// "normal", "large", "x-large", "xx-large".
QString thumbnail_folder_name(ThumbnailSize size);

// The URI the cache files a file under: "file://" and the absolute, clean path's bytes, where every
// byte but the letters, digits and !$&'()*+,-./:=@_~ is written %XX (upper-case hex). That is GLib's
// form, which the file managers that fill the cache use: a different spelling of one file would
// give a different name and nobody would find the other's thumbnails.
QByteArray thumbnail_uri(const QString &path);
// The cache file's base name for a URI: its MD5 in 32 lower-case hex digits.
QString thumbnail_hash(const QByteArray &uri);

// $XDG_CACHE_HOME/thumbnails, or $HOME/.cache/thumbnails when the variable is unset, empty or relative.
QString default_thumbnail_root();

// The folder under the cache root where this program notes the files it could not make a picture of.
QString thumbnail_failure_folder_name();
