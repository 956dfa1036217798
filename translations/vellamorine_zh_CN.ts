<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AppMeta</name>
    <message>
        <source>Release Notes (v{version})

Vellamorine {version} is the first release.

What it brings
- Batch rename photos and videos by capture time, read with ExifTool (photos natively with libexiv2, which gives the same times)
- Names with the date, a daily index, the event and place from the folder&apos;s name, the capture time and the camera&apos;s own name, in three templates (A1, A2, A3)
- Live Photos, raw and JPEG pairs and their sidecar files (.xmp, .aae) keep one index and move together
- Every new name is previewed before anything changes; a rename never replaces a file
- If a rename fails, the files it already renamed get their old names back at once
- Every run writes a recovery log: undo it at once, or later from Recovery &gt; Run History
- A metadata cache that skips files read before, and the command-line companion vellamorine-cli
- English and Chinese
- Offline by design: no media files or metadata are uploaded</source>
        <translation>版本说明（v{version}）

Vellamorine {version} 是第一个版本。

本版本提供
- 按拍摄时间批量重命名照片和视频，拍摄时间由 ExifTool 读取（照片由 libexiv2 直接读取，结果相同）
- 新名称包含日期、每日序号、取自文件夹名称的事件和地点、拍摄时间以及相机原有的文件名，提供三种模板（A1、A2、A3）
- Live Photo、RAW 与 JPEG 组合及其附属文件（.xmp、.aae）共用一个序号并一起移动
- 任何更改之前都会先预览每个新名称；重命名绝不会覆盖已有文件
- 重命名出错时，已重命名的文件会立即恢复原名
- 每次运行都会写入恢复日志：可立即撤销，也可以稍后在“恢复 &gt; 运行历史”中撤销
- 元数据缓存可跳过已读取过的文件；另附命令行工具 vellamorine-cli
- 支持英文和中文
- 离线设计：不会上传任何媒体文件或元数据</translation>
    </message>
    <message>
        <source>Licenses Compliance

Vellamorine is free software under the GNU General Public License, version 3 or (at your option) any later version (GPL-3.0-or-later). It comes with no warranty.

Third‑Party Components
- Qt 6 (The Qt Company): the window and its toolkit, linked dynamically
  GNU LGPL version 3. https://www.qt.io/download-open-source
- Exiv2 (libexiv2): reads the capture time of photos, linked dynamically
  GNU GPL version 2 or later. https://exiv2.org
- SQLite: holds the metadata cache, linked dynamically
  Public domain. https://sqlite.org
- JSON for Modern C++ (Niels Lohmann): writes the settings file, compiled in
  MIT License. https://github.com/nlohmann/json
- ExifTool (Phil Harvey): reads media metadata (capture time, duration, etc.), run as a separate program
  ExifTool is free software. You may redistribute and/or modify it under the same terms as Perl itself
  (Artistic License or GNU General Public License, at your option).
  https://exiftool.org/#license

Data &amp; Privacy
- This software reads only the files and folders you select on your machine. It does not upload media files or metadata.

Usage Notes
- This software renames files (path changes), which may affect references in photo libraries, editing projects, or sync tools.
  Please preview first and consider testing on copies.

Notices
- Each component&apos;s licence and where its source is: {notices}</source>
        <translation>许可证合规

Vellamorine 是自由软件，依据 GNU 通用公共许可证第 3 版或（由您选择）任何更高版本（GPL-3.0-or-later）发布，不提供任何担保。

第三方组件
- Qt 6（The Qt Company）：窗口及其工具包，动态链接
  GNU LGPL 第 3 版。https://www.qt.io/download-open-source
- Exiv2（libexiv2）：读取照片的拍摄时间，动态链接
  GNU GPL 第 2 版或更高版本。https://exiv2.org
- SQLite：保存元数据缓存，动态链接
  公有领域。https://sqlite.org
- JSON for Modern C++（Niels Lohmann）：写入设置文件，编译进程序
  MIT 许可证。https://github.com/nlohmann/json
- ExifTool（Phil Harvey）：读取媒体元数据（拍摄时间、时长等），作为独立程序运行
  ExifTool 是自由软件。您可以按照与 Perl 本身相同的条款再发布和/或修改它
  （Artistic 许可证或 GNU 通用公共许可证，任选其一）。
  https://exiftool.org/#license

数据与隐私
- 本软件只读取您在本机上选择的文件和文件夹，不会上传媒体文件或元数据。

使用说明
- 本软件会重命名文件（路径会改变），这可能影响照片库、编辑项目或同步工具中的引用。
  请先预览，并考虑先在副本上测试。

声明
- 各组件的许可证及其源代码位置：{notices}</translation>
    </message>
    <message>
        <source>THIRD_PARTY_NOTICES.txt in the source</source>
        <translation>源代码中的 THIRD_PARTY_NOTICES.txt</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
    <message numerus="yes">
        <source>%n renamed</source>
        <translation>
            <numerusform>已重命名 %n 个</numerusform>
        </translation>
    </message>
    <message>
        <source>No runs found in the recovery folders.
</source>
        <translation>恢复文件夹中没有找到任何运行记录。
</translation>
    </message>
    <message>
        <source>--filter takes all, photo or video, not &apos;%1&apos;</source>
        <translation>--filter 只接受 all、photo 或 video，而不是“%1”</translation>
    </message>
    <message>
        <source>--template takes A1, A2 or A3, not &apos;%1&apos;</source>
        <translation>--template 只接受 A1、A2 或 A3，而不是“%1”</translation>
    </message>
    <message>
        <source>--digits takes a whole number from 1 to 5, not &apos;%1&apos;</source>
        <translation>--digits 只接受 1 到 5 之间的整数，而不是“%1”</translation>
    </message>
    <message>
        <source>--tz-offset-minutes takes a whole number from -720 to 840, not &apos;%1&apos;</source>
        <translation>--tz-offset-minutes 只接受 -720 到 840 之间的整数，而不是“%1”</translation>
    </message>
    <message>
        <source>missing command</source>
        <translation>缺少命令</translation>
    </message>
    <message>
        <source>--help takes no further arguments</source>
        <translation>--help 不接受其他参数</translation>
    </message>
    <message>
        <source>--version takes no further arguments</source>
        <translation>--version 不接受其他参数</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>未知命令“%1”</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>未知选项“%1”</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; does not apply to &apos;%2&apos;</source>
        <translation>选项“%1”不适用于“%2”</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation>选项“%1”需要一个值</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; takes no value</source>
        <translation>选项“%1”不接受值</translation>
    </message>
    <message>
        <source>&apos;%1&apos; needs at least one PATH</source>
        <translation>“%1”至少需要一个 PATH</translation>
    </message>
    <message>
        <source>&apos;undo&apos; takes either one LOGFILE or --latest</source>
        <translation>“undo”只接受一个 LOGFILE 或 --latest</translation>
    </message>
    <message>
        <source>&apos;formats&apos; takes no arguments</source>
        <translation>“formats”不接受参数</translation>
    </message>
    <message>
        <source>&apos;cache&apos; takes --clear</source>
        <translation>“cache”需要 --clear</translation>
    </message>
    <message>
        <source>&apos;history&apos; takes no arguments</source>
        <translation>“history”不接受参数</translation>
    </message>
    <message>
        <source>no such file or folder: &apos;%1&apos;</source>
        <translation>没有这个文件或文件夹：“%1”</translation>
    </message>
    <message>
        <source>&apos;%1&apos;: name is not valid UTF-8</source>
        <translation>“%1”：名称不是有效的 UTF-8</translation>
    </message>
    <message>
        <source>--lang takes en or zh_CN, not &apos;%1&apos;</source>
        <translation>--lang 只接受 en 或 zh_CN，而不是“%1”</translation>
    </message>
    <message>
        <source>Photos: %1</source>
        <translation>照片：%1</translation>
    </message>
    <message>
        <source>Videos: %1</source>
        <translation>视频：%1</translation>
    </message>
    <message>
        <source>Sidecars (renamed with their media): %1</source>
        <translation>附属文件（随媒体文件一起重命名）：%1</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>Error: metadata cache could not be cleared (%1): %2</source>
        <translation>错误：无法清空元数据缓存（%1）：%2</translation>
    </message>
    <message>
        <source>Metadata cache cleared: %1</source>
        <translation>元数据缓存已清空：%1</translation>
    </message>
    <message>
        <source>vellamorine-cli: not renaming without confirmation; pass --yes when standard input is not a terminal</source>
        <translation>vellamorine-cli：未经确认不会重命名；标准输入不是终端时请加上 --yes</translation>
    </message>
    <message>
        <source>vellamorine-cli: give one folder, or files</source>
        <translation>vellamorine-cli：请给出一个文件夹，或若干文件</translation>
    </message>
    <message>
        <source>Nothing to rename.</source>
        <translation>没有需要重命名的文件。</translation>
    </message>
    <message>
        <source>Nothing renamed.</source>
        <translation>未重命名任何文件。</translation>
    </message>
    <message>
        <source>  Keeps its new name: %1</source>
        <translation>  保留新名称：%1</translation>
    </message>
    <message>
        <source>Undo log: %1</source>
        <translation>撤销日志：%1</translation>
    </message>
    <message numerus="yes">
        <source>%n files renamed</source>
        <translation>
            <numerusform>已重命名 %n 个文件</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: %2, then all renamed back: no name changed.</source>
        <translation>%1：%2，随后全部改回原名：没有名称被更改。</translation>
    </message>
    <message>
        <source>%1: %2, %3 renamed back; %4 keep their new names.</source>
        <translation>%1：%2，其中 %3 个已改回原名；%4 个保留新名称。</translation>
    </message>
    <message>
        <source>%1: %2.</source>
        <translation>%1：%2。</translation>
    </message>
    <message>
        <source>No recovery log found.</source>
        <translation>未找到恢复日志。</translation>
    </message>
    <message>
        <source>Not a regular file: %1</source>
        <translation>不是普通文件：%1</translation>
    </message>
    <message>
        <source>File not found.</source>
        <translation>文件未找到。</translation>
    </message>
    <message>
        <source>Cannot read the log: %1</source>
        <translation>无法读取日志：%1</translation>
    </message>
    <message>
        <source>This log indicates the rename was rolled back automatically.</source>
        <translation>此日志表明该次重命名已自动回滚。</translation>
    </message>
    <message>
        <source>Nothing to undo: this log was already undone.</source>
        <translation>无需撤销：此日志已撤销过。</translation>
    </message>
    <message>
        <source>No recovery actions found in this log.</source>
        <translation>此日志中没有可恢复的操作。</translation>
    </message>
    <message>
        <source>Nothing can be undone in %1: no file it renamed is under its new name.</source>
        <translation>%1 中没有可撤销的内容：它重命名过的文件都不在新名称下。</translation>
    </message>
    <message>
        <source>vellamorine-cli: not recovering without confirmation; pass --yes when standard input is not a terminal</source>
        <translation>vellamorine-cli：未经确认不会恢复；标准输入不是终端时请加上 --yes</translation>
    </message>
    <message>
        <source>Undo %1.</source>
        <translation>撤销 %1。</translation>
    </message>
    <message numerus="yes">
        <source>Recover %n renames using the log file:</source>
        <translation>
            <numerusform>使用以下日志文件恢复 %n 项重命名：</numerusform>
        </translation>
    </message>
    <message>
        <source>Continue? [y/N] </source>
        <translation>继续吗？[y/N] </translation>
    </message>
    <message>
        <source>Nothing recovered.</source>
        <translation>未恢复任何文件。</translation>
    </message>
    <message>
        <source>  %1/%2 files</source>
        <translation>  %1/%2 个文件</translation>
    </message>
    <message>
        <source>Stopping after the files in progress...</source>
        <translation>正在处理完当前文件后停止...</translation>
    </message>
    <message>
        <source>ExifTool: %1 - %2</source>
        <translation>ExifTool：%1 - %2</translation>
    </message>
    <message>
        <source>ExifTool: %1</source>
        <translation>ExifTool：%1</translation>
    </message>
    <message numerus="yes">
        <source>ExifTool reported problems with %n files (--verbose shows its messages in full).</source>
        <translation>
            <numerusform>ExifTool 报告了 %n 个文件有问题（--verbose 显示其完整消息）。</numerusform>
        </translation>
    </message>
    <message>
        <source>Unchanged (already compliant)</source>
        <translation>不变（已符合命名规则）</translation>
    </message>
    <message>
        <source>  (sidecar)</source>
        <translation>  （附属文件）</translation>
    </message>
    <message>
        <source>Skipped (%1):</source>
        <translation>已跳过（%1）：</translation>
    </message>
    <message>
        <source>%1. Rename them? [y/N] </source>
        <translation>%1。要重命名吗？[y/N] </translation>
    </message>
    <message>
        <source>%1 (pid %2)</source>
        <translation>%1（进程 %2）</translation>
    </message>
    <message>
        <source>Nothing to undo: this run renamed no file.</source>
        <translation>无可撤销：此次运行没有重命名任何文件。</translation>
    </message>
    <message numerus="yes">
        <source>Thumbnails were not moved to the new names (%n left behind): %1</source>
        <translation>
            <numerusform>缩略图未能随文件移到新名称下（%n 个留在原处）：%1</numerusform>
        </translation>
    </message>
    <message>
        <source>&apos;cameras --match&apos; takes two files: REFERENCE and OTHER</source>
        <translation>“cameras --match”需要两个文件：参照文件和另一文件</translation>
    </message>
    <message>
        <source>%1 has no capture time of its own to match.</source>
        <translation>%1 没有自己的拍摄时间，无法匹配。</translation>
    </message>
    <message>
        <source>Both files are from %1: give one file of each of two cameras.</source>
        <translation>两个文件都来自 %1：请给出两台相机各一个文件。</translation>
    </message>
    <message>
        <source>The two capture times are too far apart for a clock&apos;s error.</source>
        <translation>两个拍摄时间相差太远，不可能是时钟误差。</translation>
    </message>
    <message>
        <source>No camera &quot;%1&quot; in this selection. Its cameras: %2.</source>
        <translation>所选内容中没有相机“%1”。其中的相机：%2。</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>The clock correction %1 of %2 moves a capture time outside the years 1 to 9999.</source>
        <translation>%2 的时钟校正 %1 会把拍摄时间移出 1 至 9999 年。</translation>
    </message>
    <message>
        <source>No file with a capture time in this selection.</source>
        <translation>所选内容中没有带拍摄时间的文件。</translation>
    </message>
    <message numerus="yes">
        <source>%1: %Ln files, %2 to %3</source>
        <translation>
            <numerusform>%1：%Ln 个文件，%2 至 %3</numerusform>
        </translation>
    </message>
    <message>
        <source>; clock corrected %1: %2 to %3</source>
        <translation>；时钟校正 %1：%2 至 %3</translation>
    </message>
    <message>
        <source> (saved %1)</source>
        <translation>（保存于 %1）</translation>
    </message>
    <message>
        <source>--clock &apos;%1&apos;: %2</source>
        <translation>--clock “%1”：%2</translation>
    </message>
    <message>
        <source>Usage:
  vellamorine-cli preview [OPTIONS] PATH...
  vellamorine-cli rename  [OPTIONS] [--yes] PATH...
  vellamorine-cli undo    [--yes] [--no-thumbnails] (LOGFILE | --latest)
  vellamorine-cli history [--json]
  vellamorine-cli formats
  vellamorine-cli cache --clear
  vellamorine-cli cameras [OPTIONS] [--clock CAMERA=CORRECTION]... PATH...
  vellamorine-cli cameras --match REFERENCE OTHER
  vellamorine-cli --help | --version

PATH is one folder, or one or more media files.

Options:
  --filter all|photo|video       which files to take (default: the saved setting, else all)
  --template A1|A2|A3            naming template (default: the saved setting, else A1)
  --digits 1..5                  width of the daily index (default: the saved setting, else 3)
  --tz-offset-minutes -720..840  minutes added to every capture time (default: the saved setting, else 0)
  --json                         print one JSON object on standard output
  --verbose                      print every log line, not only the summary lines
  --yes                          do not ask for confirmation
  --latest                       undo the newest undo log of the recovery folder
  --no-cache                     read every file again, without the metadata cache
  --exiftool-only                read photos with ExifTool only (none natively with libexiv2)
  --no-thumbnails                leave the shared thumbnail cache as it is (by default the
                                 thumbnails of renamed files move to their new names)
  --clear                        drop every entry of the metadata cache
  --clock CAMERA=[+|-]H:MM[:SS]  correct that camera&apos;s clock for this run (cameras lists the names)
  --match                        the correction that makes OTHER&apos;s camera read REFERENCE&apos;s time
  --lang en|zh_CN                language of the messages (default: the system&apos;s locale)

Exit codes: 0 success, 1 failure, 2 usage error or refused confirmation, 3 stopped.
</source>
        <translation>用法：
  vellamorine-cli preview [选项] PATH...
  vellamorine-cli rename  [选项] [--yes] PATH...
  vellamorine-cli undo    [--yes] [--no-thumbnails] (LOGFILE | --latest)
  vellamorine-cli history [--json]
  vellamorine-cli formats
  vellamorine-cli cache --clear
  vellamorine-cli cameras [选项] [--clock 相机=校正]... PATH...
  vellamorine-cli cameras --match 参照文件 另一文件
  vellamorine-cli --help | --version

PATH 为一个文件夹，或一个或多个媒体文件。

选项：
  --filter all|photo|video       处理哪些文件（默认：已保存的设置，否则为 all）
  --template A1|A2|A3            命名模板（默认：已保存的设置，否则为 A1）
  --digits 1..5                  每日序号的位数（默认：已保存的设置，否则为 3）
  --tz-offset-minutes -720..840  加到每个拍摄时间上的分钟数（默认：已保存的设置，否则为 0）
  --json                         在标准输出上打印一个 JSON 对象
  --verbose                      打印所有日志行，而不只是摘要行
  --yes                          不询问确认
  --latest                       撤销恢复文件夹中最新的撤销日志
  --no-cache                     不使用元数据缓存，重新读取每个文件
  --exiftool-only                只用 ExifTool 读取照片（不用 libexiv2 原生读取）
  --no-thumbnails                不改动共享的缩略图缓存（默认情况下，已重命名文件的
                                 缩略图会随文件移到新名称下）
  --clear                        清空元数据缓存中的所有条目
  --clock 相机=[+|-]H:MM[:SS]    本次运行校正该相机的时钟（cameras 列出相机名称）
  --match                        求出让另一文件的相机读到参照文件时间的校正
  --lang en|zh_CN                消息语言（默认：系统区域设置）

退出码：0 成功，1 失败，2 用法错误或拒绝确认，3 已停止。
</translation>
    </message>
    <message>
        <source>a clock correction is written [+|-]H:MM[:SS], such as +1:03:12 or -0:04</source>
        <translation>时钟校正的写法是 [+|-]H:MM[:SS]，例如 +1:03:12 或 -0:04</translation>
    </message>
    <message>
        <source>a clock correction of more than 999999 hours is not a clock&apos;s error</source>
        <translation>超过 999999 小时的时钟校正不可能是时钟误差</translation>
    </message>
    <message>
        <source>a clock is given as &quot;CAMERA=CORRECTION&quot;, such as &quot;NIKON D5100=+1:03:12&quot;</source>
        <translation>时钟的写法是“相机=校正”，例如“NIKON D5100=+1:03:12”</translation>
    </message>
</context>
<context>
    <name>ExportTargetDialog</name>
    <message>
        <source>Save list</source>
        <translation>保存列表</translation>
    </message>
    <message>
        <source>CSV Files (*.csv);;Text Files (*.txt)</source>
        <translation>CSV 文件 (*.csv);;文本文件 (*.txt)</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 已存在。要替换吗？</translation>
    </message>
</context>
<context>
    <name>FileList</name>
    <message numerus="yes">
        <source>Sidecars renamed with these files: %n</source>
        <translation>
            <numerusform>随这些文件一起重命名的附属文件：%n 个</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FileListPanel</name>
    <message>
        <source>Select Folder</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>Select Files</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation>筛选：</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Photos only</source>
        <translation>仅照片</translation>
    </message>
    <message>
        <source>Videos only</source>
        <translation>仅视频</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>页</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>No files or folder selected</source>
        <translation>未选择文件或文件夹</translation>
    </message>
    <message numerus="yes">
        <source>Page %1/%2 | %n media files | PgUp/PgDn</source>
        <translation>
            <numerusform>第 %1/%2 页 | %n 个媒体文件 | PgUp/PgDn</numerusform>
        </translation>
    </message>
    <message>
        <source>Chooses a folder: its photos and videos, in every subfolder, are listed and renamed.</source>
        <translation>选择一个文件夹：其中（包括所有子文件夹）的照片和视频都会列出并重命名。</translation>
    </message>
    <message>
        <source>Chooses single photos and videos to rename.</source>
        <translation>选择要重命名的单个照片和视频。</translation>
    </message>
    <message>
        <source>Which files of the selection are listed, previewed and renamed: all, photos only or videos only.</source>
        <translation>所选内容中哪些文件会被列出、预览和重命名：全部、仅照片或仅视频。</translation>
    </message>
    <message>
        <source>The page of the file list shown; Page Up and Page Down turn the pages too.</source>
        <translation>文件列表当前显示的页；也可以用 PgUp 和 PgDn 翻页。</translation>
    </message>
</context>
<context>
    <name>HelpDocuments</name>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>Event/Location</source>
        <translation>事件/地点</translation>
    </message>
    <message>
        <source>Moment</source>
        <translation>时刻</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原名</translation>
    </message>
    <message>
        <source>NAMING TEMPLATES</source>
        <translation>命名模板</translation>
    </message>
    <message>
        <source>BEFORE</source>
        <translation>重命名前</translation>
    </message>
    <message>
        <source>AFTER — RENAMED ACCORDING TO SELECTED TEMPLATE</source>
        <translation>重命名后 — 按所选模板命名</translation>
    </message>
    <message>
        <source>SELECT TEMPLATE IN RENAME → TEMPLATE</source>
        <translation>在“重命名 → 模板”中选择模板</translation>
    </message>
    <message>
        <source> — primary sort key</source>
        <translation> — 主要排序依据</translation>
    </message>
    <message>
        <source>User-defined sub-event label from folder name</source>
        <translation>来自文件夹名称的自定义子事件标签</translation>
    </message>
    <message>
        <source> — secondary cue for quick scanning</source>
        <translation> — 便于快速浏览的次要线索</translation>
    </message>
    <message>
        <source>Original filename retained for traceability</source>
        <translation>保留原始文件名，便于追溯</translation>
    </message>
    <message>
        <source>Folder name is parsed as %1 and %2 input</source>
        <translation>文件夹名称被解析为 %1 和 %2</translation>
    </message>
    <message>
        <source>Location/Event</source>
        <translation>地点/事件</translation>
    </message>
    <message>
        <source>Supported folder name formats:</source>
        <translation>支持的文件夹名称格式：</translation>
    </message>
    <message>
        <source>Event/Location only</source>
        <translation>仅事件/地点</translation>
    </message>
    <message>
        <source>Event/Location with Event-index</source>
        <translation>事件/地点加事件序号</translation>
    </message>
    <message>
        <source>Event/Location + Moment</source>
        <translation>事件/地点 + 时刻</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>date prefix (YYYYMMDD_) is ignored during parsing</source>
        <translation>日期前缀（YYYYMMDD_）在解析时被忽略</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>Spaces are converted to %1, then unsupported characters are removed</source>
        <translation>空格会转换为 %1，然后删除不支持的字符</translation>
    </message>
    <message>
        <source>Photos + videos together</source>
        <translation>照片与视频一起处理</translation>
    </message>
    <message>
        <source>Global per-day indexing</source>
        <translation>全局每日编号</translation>
    </message>
    <message>
        <source>Optional folder name based labels</source>
        <translation>可选的基于文件夹名称的标签</translation>
    </message>
    <message>
        <source>Undo during and after rename</source>
        <translation>重命名期间及之后均可撤销</translation>
    </message>
    <message>
        <source>Rename an entire photo story in one clean pass</source>
        <translation>一次完成整个照片故事的重命名</translation>
    </message>
    <message>
        <source>Chronologically rename photos and videos from phones, cameras, and exports into a single, consistent timeline and meaningful storyline.</source>
        <translation>按时间顺序重命名来自手机、相机和导出的照片和视频，形成统一的时间线和有意义的故事线。</translation>
    </message>
    <message>
        <source>What the app builds into each filename</source>
        <translation>程序在每个文件名中写入什么</translation>
    </message>
    <message>
        <source>Every renamed file starts with capture date and time, then adds the pieces needed for sorting and traceability.</source>
        <translation>每个重命名后的文件都以拍摄日期和时间开头，再加上排序和追溯所需的部分。</translation>
    </message>
    <message>
        <source>Why the result is easier to manage</source>
        <translation>为什么结果更易于管理</translation>
    </message>
    <message>
        <source>Everything sorts in real capture order</source>
        <translation>一切按真实拍摄顺序排列</translation>
    </message>
    <message>
        <source>files from nested folders are combined, sorted globally, and indexed from 1 again each day.</source>
        <translation>嵌套文件夹中的文件会合并、全局排序，并且每天从 1 重新编号。</translation>
    </message>
    <message>
        <source>Folder names can become meaning</source>
        <translation>文件夹名称可以成为含义</translation>
    </message>
    <message>
        <source>supported folder patterns feed Event/Location and Moment directly into the filename.</source>
        <translation>支持的文件夹格式会把事件/地点和时刻直接写入文件名。</translation>
    </message>
    <message>
        <source>Useful markers are appended automatically</source>
        <translation>自动追加有用的标记</translation>
    </message>
    <message>
        <source>panorama files can get %1, Live Photos can get %2, and videos can include duration as %3.</source>
        <translation>全景文件可加上 %1，实况照片可加上 %2，视频可包含时长 %3。</translation>
    </message>
    <message>
        <source>Raw files and sidecars stay together</source>
        <translation>RAW 文件和附属文件保持在一起</translation>
    </message>
    <message>
        <source>a raw file and its JPEG or HEIC (%1 and %2) share one index like a Live Photo, and sidecars (%3, %4, %5, %6) are renamed with their photo or video, so edits are never left behind.</source>
        <translation>RAW 文件与其 JPEG 或 HEIC（%1 和 %2）像实况照片一样共用一个序号，附属文件（%3、%4、%5、%6）随其照片或视频一起重命名，编辑信息不会丢失。</translation>
    </message>
    <message>
        <source>Preview comes before rename</source>
        <translation>先预览，后重命名</translation>
    </message>
    <message>
        <source>you inspect the result first, then apply changes, with rollback attempted automatically if something fails.</source>
        <translation>先检查结果，再应用更改；出错时会自动尝试回滚。</translation>
    </message>
    <message>
        <source>Your data stays local</source>
        <translation>数据留在本地</translation>
    </message>
    <message>
        <source>no media files or metadata are uploaded anywhere.</source>
        <translation>不会上传任何媒体文件或元数据。</translation>
    </message>
    <message>
        <source>Place all files in a master folder. Create subfolders named after events/locations or moments if you want those labels in the output names.</source>
        <translation>把所有文件放进一个主文件夹。如果希望输出名称中带有事件/地点或时刻标签，就按它们创建子文件夹。</translation>
    </message>
    <message>
        <source>Run Preview first and scan the generated names for date order, numbering, and folder-derived labels.</source>
        <translation>先运行预览，检查生成的名称的日期顺序、编号和来自文件夹的标签。</translation>
    </message>
    <message>
        <source>Rename only after the preview looks right. This keeps the rename pass intentional and easy to undo.</source>
        <translation>预览无误后再重命名。这样每次重命名都是有意为之，也便于撤销。</translation>
    </message>
    <message>
        <source>If a folder name does not match a supported pattern, capture-time renaming still works normally; the Event/Location and Moment fields are simply left empty.</source>
        <translation>如果文件夹名称不符合支持的格式，按拍摄时间重命名仍然照常进行；事件/地点和时刻字段只是留空。</translation>
    </message>
    <message>
        <source>Recommended workflow</source>
        <translation>推荐流程</translation>
    </message>
    <message>
        <source>A quick routine that keeps the preview readable and the final rename predictable.</source>
        <translation>一套简单的步骤，让预览清晰易读，最终的重命名结果可以预期。</translation>
    </message>
    <message>
        <source>Folder naming — supported patterns</source>
        <translation>文件夹命名 — 支持的格式</translation>
    </message>
    <message>
        <source>Adds Event/Location label.</source>
        <translation>添加事件/地点标签。</translation>
    </message>
    <message>
        <source>Builds File-Listing in &amp;quot;STORY-LINE&amp;quot;, with an additional Event-Index.</source>
        <translation>按“故事线”排列文件列表，并附加事件序号。</translation>
    </message>
    <message>
        <source>Date indication (%1) is ignored during parsing — it only helps you sort files into the right folder.</source>
        <translation>日期标记（%1）在解析时被忽略 — 它只帮助您把文件归入正确的文件夹。</translation>
    </message>
    <message>
        <source>Folder naming — Folder-date as fallback</source>
        <translation>文件夹命名 — 以文件夹日期作为后备</translation>
    </message>
    <message>
        <source>When capture-time metadata is missing, you can still rename files by using a folder date prefix.</source>
        <translation>缺少拍摄时间元数据时，仍可以使用文件夹日期前缀来重命名文件。</translation>
    </message>
    <message>
        <source>Folder-date fallback: the date (%1) is used for renaming and indexing.</source>
        <translation>文件夹日期后备：日期（%1）用于重命名和编号。</translation>
    </message>
    <message>
        <source>Undo &amp;amp; safety</source>
        <translation>撤销与安全</translation>
    </message>
    <message>
        <source>Undo remains available</source>
        <translation>撤销一直可用</translation>
    </message>
    <message>
        <source>Renaming changes file paths</source>
        <translation>重命名会改变文件路径</translation>
    </message>
    <message>
        <source>libraries, editors, and sync tools that still point to the old paths may lose track of the files, so test on a copy or keep a backup first.</source>
        <translation>仍指向旧路径的图库、编辑器和同步工具可能找不到这些文件，因此请先在副本上试用或做好备份。</translation>
    </message>
    <message>
        <source>Close apps that may lock files</source>
        <translation>关闭可能锁定文件的程序</translation>
    </message>
    <message>
        <source>photo viewers, cloud sync agents, and media managers can interfere with rename operations.</source>
        <translation>照片查看器、云同步程序和媒体管理器可能会干扰重命名操作。</translation>
    </message>
    <message>
        <source>Per-day sequence number; guarantees chronological sort order in the file manager</source>
        <translation>每日序号；保证在文件管理器中按拍摄时间排序</translation>
    </message>
    <message>
        <source>User-defined Event/Location label from folder name; Event-index (%1) keeps the events in story order in the file manager</source>
        <translation>来自文件夹名的自定义事件/地点标签；事件序号（%1）让各事件在文件管理器中按故事顺序排列</translation>
    </message>
    <message>
        <source>Adds Event/Location label + Moment label (separated by triple underscore).</source>
        <translation>添加事件/地点标签 + 时刻标签（以三个下划线分隔）。</translation>
    </message>
    <message>
        <source>until you choose a new input folder or close the app; after that, undo a run from Recovery &amp;gt; Run History.</source>
        <translation>直到您选择新的输入文件夹或关闭程序；之后可在“恢复 &amp;gt; 运行历史”中撤销某次运行。</translation>
    </message>
</context>
<context>
    <name>InformationDialogs</name>
    <message>
        <source>(none)</source>
        <translation>（无）</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Vellamorine needs ExifTool to read capture time.</source>
        <translation>Vellamorine 需要 ExifTool 来读取拍摄时间。</translation>
    </message>
    <message>
        <source>Recommended (Windows ZIP release):</source>
        <translation>推荐（Windows ZIP 版本）：</translation>
    </message>
    <message>
        <source>- Put exiftool\exiftool.exe next to Vellamorine.exe (current: %1)</source>
        <translation>- 把 exiftool\exiftool.exe 放在 Vellamorine.exe 旁边（当前：%1）</translation>
    </message>
    <message>
        <source>- Also keep exiftool\exiftool_files\ next to it (current: %1)</source>
        <translation>- 同时把 exiftool\exiftool_files\ 放在它旁边（当前：%1）</translation>
    </message>
    <message>
        <source>Optional one-click setup (sets EXIFTOOL_PATH + PATH for your Windows user):</source>
        <translation>可选的一键设置（为您的 Windows 用户设置 EXIFTOOL_PATH 和 PATH）：</translation>
    </message>
    <message>
        <source>- Setup_ExifTool_PATH.bat (current: %1)</source>
        <translation>- Setup_ExifTool_PATH.bat（当前：%1）</translation>
    </message>
    <message>
        <source>Recommended (macOS):</source>
        <translation>推荐（macOS）：</translation>
    </message>
    <message>
        <source>- Install ExifTool system-wide (Homebrew: brew install exiftool) (current: %1).</source>
        <translation>- 在系统范围安装 ExifTool（Homebrew：brew install exiftool）（当前：%1）。</translation>
    </message>
    <message>
        <source>- Bundled app build: Vellamorine.app/Contents/Resources/exiftool/exiftool (current: %1).</source>
        <translation>- 捆绑版应用：Vellamorine.app/Contents/Resources/exiftool/exiftool（当前：%1）。</translation>
    </message>
    <message>
        <source>Recommended:</source>
        <translation>推荐：</translation>
    </message>
    <message>
        <source>- Install ExifTool system-wide (current: %1).</source>
        <translation>- 在系统范围安装 ExifTool（当前：%1）。</translation>
    </message>
    <message>
        <source>- Or set EXIFTOOL_PATH / RENAME_MEDIA_EXIFTOOL_PATH to the ExifTool executable path.</source>
        <translation>- 或将 EXIFTOOL_PATH / RENAME_MEDIA_EXIFTOOL_PATH 设置为 ExifTool 可执行文件的路径。</translation>
    </message>
    <message>
        <source>Bundled installer detected:</source>
        <translation>检测到捆绑的安装程序：</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>版本：%1</translation>
    </message>
    <message>
        <source>Third‑Party Components:</source>
        <translation>第三方组件：</translation>
    </message>
    <message>
        <source>This software does not collect personal information.</source>
        <translation>本软件不收集个人信息。</translation>
    </message>
    <message>
        <source>Supported media formats are detected by file extension.</source>
        <translation>支持的媒体格式按文件扩展名识别。</translation>
    </message>
    <message>
        <source>Photos: %1</source>
        <translation>照片：%1</translation>
    </message>
    <message>
        <source>Raw photos among them: %1</source>
        <translation>其中的 RAW 照片：%1</translation>
    </message>
    <message>
        <source>Videos: %1</source>
        <translation>视频：%1</translation>
    </message>
    <message>
        <source>All supported: %1</source>
        <translation>全部支持的格式：%1</translation>
    </message>
    <message>
        <source>Sidecars, renamed with their media file: %1</source>
        <translation>附属文件，随其媒体文件一起重命名：%1</translation>
    </message>
    <message>
        <source>Common sources:</source>
        <translation>常见来源：</translation>
    </message>
    <message>
        <source>- iPhone / iPad (Photos, Live Photos)</source>
        <translation>- iPhone / iPad（照片、实况照片）</translation>
    </message>
    <message>
        <source>- Android phones (including Google Pixel)</source>
        <translation>- Android 手机（包括 Google Pixel）</translation>
    </message>
    <message>
        <source>- Digital cameras (Canon / Nikon / Sony / Fuji)</source>
        <translation>- 数码相机（佳能 / 尼康 / 索尼 / 富士）</translation>
    </message>
    <message>
        <source>- Action/Drone cameras (GoPro / DJI)</source>
        <translation>- 运动相机/无人机（GoPro / DJI）</translation>
    </message>
    <message>
        <source>Notes:</source>
        <translation>说明：</translation>
    </message>
    <message>
        <source>- A raw file and the JPEG or HEIC of the same shot share one index, as a Live Photo does.</source>
        <translation>- 同一次拍摄的 RAW 文件与 JPEG 或 HEIC 共用一个序号，与实况照片相同。</translation>
    </message>
    <message>
        <source>- Some files may still be skipped if capture-time metadata cannot be read.</source>
        <translation>- 如果无法读取拍摄时间元数据，某些文件仍可能被跳过。</translation>
    </message>
    <message>
        <source>- Folder-date fallback works only when the folder name starts with YYYYMMDD___.</source>
        <translation>- 只有当文件夹名称以 YYYYMMDD___ 开头时，文件夹日期后备才会生效。</translation>
    </message>
    <message>
        <source>ExifTool Setup</source>
        <translation>ExifTool 设置</translation>
    </message>
    <message>
        <source>Run Setup Script</source>
        <translation>运行设置脚本</translation>
    </message>
    <message>
        <source>Open Installer (.pkg)</source>
        <translation>打开安装程序 (.pkg)</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>缺失</translation>
    </message>
    <message>
        <source>found</source>
        <translation>已找到</translation>
    </message>
    <message>
        <source>Batch rename photos/videos by capture time, with a preview and undo. When a rename fails, the files it already renamed get their old names back at once.</source>
        <translation>按拍摄时间批量重命名照片/视频，支持预览和撤销。重命名出错时，已重命名的文件会立即恢复原名。</translation>
    </message>
    <message>
        <source>License: GNU General Public License, version 3 or later (GPL-3.0-or-later).</source>
        <translation>许可证：GNU 通用公共许可证第 3 版或更高版本（GPL-3.0-or-later）。</translation>
    </message>
    <message>
        <source>- Qt 6 (The Qt Company), LGPL-3.0</source>
        <translation>- Qt 6（The Qt Company），LGPL-3.0</translation>
    </message>
    <message>
        <source>- Exiv2 (libexiv2), GPL-2.0-or-later</source>
        <translation>- Exiv2（libexiv2），GPL-2.0-or-later</translation>
    </message>
    <message>
        <source>- SQLite, public domain</source>
        <translation>- SQLite，公有领域</translation>
    </message>
    <message>
        <source>- JSON for Modern C++ (Niels Lohmann), MIT</source>
        <translation>- JSON for Modern C++（Niels Lohmann），MIT</translation>
    </message>
    <message>
        <source>- ExifTool (Phil Harvey), run as a program, Artistic or GPL</source>
        <translation>- ExifTool（Phil Harvey），作为独立程序运行，Artistic 或 GPL</translation>
    </message>
    <message>
        <source>Notices: THIRD_PARTY_NOTICES.txt in the source</source>
        <translation>声明：源代码中的 THIRD_PARTY_NOTICES.txt</translation>
    </message>
    <message>
        <source>Notices: %1</source>
        <translation>声明：%1</translation>
    </message>
    <message>
        <source>For more information, see Help &gt; Release Notes and Help &gt; Licenses Compliance.</source>
        <translation>更多信息请参阅“帮助 &gt; 版本说明”和“帮助 &gt; 许可证合规”。</translation>
    </message>
    <message>
        <source>- libheif, LGPL-3.0-or-later</source>
        <translation>- libheif，LGPL-3.0-or-later</translation>
    </message>
    <message>
        <source>- ffmpegthumbnailer with the FFmpeg libraries, GPL-2.0-or-later</source>
        <translation>- ffmpegthumbnailer 及 FFmpeg 库，GPL-2.0-or-later</translation>
    </message>
    <message>
        <source>- zlib, Zlib licence</source>
        <translation>- zlib，Zlib 许可证</translation>
    </message>
    <message>
        <source>- libheif: makes the pictures of HEIC, HEIF and AVIF files, linked dynamically
  GNU LGPL version 3 or later. https://github.com/strukturag/libheif
- ffmpegthumbnailer (libffmpegthumbnailer) with the FFmpeg libraries: makes a frame of a video as its picture, linked dynamically
  GNU GPL version 2 or later. https://github.com/dirkvdb/ffmpegthumbnailer
- zlib: reads and writes the text of thumbnail files, linked dynamically
  zlib License. https://zlib.net</source>
        <translation>- libheif：生成 HEIC、HEIF 和 AVIF 文件的图片，动态链接
  GNU LGPL 第 3 版或更高版本。https://github.com/strukturag/libheif
- ffmpegthumbnailer（libffmpegthumbnailer）及 FFmpeg 库：截取视频的一帧作为其图片，动态链接
  GNU GPL 第 2 版或更高版本。https://github.com/dirkvdb/ffmpegthumbnailer
- zlib：读写缩略图文件中的文字，动态链接
  zlib 许可证。https://zlib.net</translation>
    </message>
</context>
<context>
    <name>Log</name>
    <message numerus="yes">
        <source>⚠️ Damaged undo log: %n lines could not be read; the steps they held cannot be undone.</source>
        <translation>
            <numerusform>⚠️ 撤销日志已损坏：有 %n 行无法读取；其中记录的步骤无法撤销。</numerusform>
        </translation>
    </message>
    <message>
        <source>Auto-rollback completed: ok %1, skipped %2, failed %3</source>
        <translation>自动回滚完成：成功 %1，跳过 %2，失败 %3</translation>
    </message>
    <message>
        <source>Auto-rollback incomplete: ok %1, skipped %2, failed %3</source>
        <translation>自动回滚未完成：成功 %1，跳过 %2，失败 %3</translation>
    </message>
    <message>
        <source>; left with new names: %1</source>
        <translation>；保留新名称的文件：%1</translation>
    </message>
    <message>
        <source>❌ Errors occurred. %1</source>
        <translation>❌ 发生错误。%1</translation>
    </message>
    <message>
        <source>Error: destination already exists, cannot proceed: %1 -&gt; %2</source>
        <translation>错误：目标已存在，无法继续：%1 -&gt; %2</translation>
    </message>
    <message>
        <source>⚠️ Destination exists, auto-resolved: %1 -&gt; %2</source>
        <translation>⚠️ 目标已存在，已自动处理：%1 -&gt; %2</translation>
    </message>
    <message>
        <source>Renamed: %1 -&gt; %2</source>
        <translation>已重命名：%1 -&gt; %2</translation>
    </message>
    <message>
        <source>Renamed [index %1]: %2 -&gt; %3</source>
        <translation>已重命名 [序号 %1]：%2 -&gt; %3</translation>
    </message>
    <message>
        <source>Error: failed to rename file %1: %2</source>
        <translation>错误：重命名文件 %1 失败：%2</translation>
    </message>
    <message>
        <source>Error: file not found, skipped: %1</source>
        <translation>错误：文件未找到，已跳过：%1</translation>
    </message>
    <message>
        <source>Warning: failed to write undo log: %1</source>
        <translation>警告：写入撤销日志失败：%1</translation>
    </message>
    <message>
        <source>Kept: %1 (%2 was not renamed)</source>
        <translation>保留：%1（%2 未被重命名）</translation>
    </message>
    <message>
        <source>Error: failed to temp-rename file %1: %2</source>
        <translation>错误：临时重命名文件 %1 失败：%2</translation>
    </message>
    <message>
        <source>Temp rename: %1 -&gt; %2</source>
        <translation>临时重命名：%1 -&gt; %2</translation>
    </message>
    <message>
        <source>Processing date: %1</source>
        <translation>正在处理日期：%1</translation>
    </message>
    <message>
        <source>⚠️ Skipped: %1: %2</source>
        <translation>⚠️ 已跳过：%1：%2</translation>
    </message>
    <message>
        <source>Operation cancelled.</source>
        <translation>操作已取消。</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>错误：%1</translation>
    </message>
    <message>
        <source>Error: cannot read the undo log: %1</source>
        <translation>错误：无法读取撤销日志：%1</translation>
    </message>
    <message>
        <source>Nothing to undo: every step of this log is already undone or rolled back.</source>
        <translation>无需撤销：此日志的每一步都已撤销或回滚。</translation>
    </message>
    <message>
        <source>Using cached preview plan: %1 files, %2 renames</source>
        <translation>使用缓存的预览计划：%1 个文件，%2 项重命名</translation>
    </message>
    <message>
        <source>Error: cannot create undo log file (%1). Operation aborted to protect your files.</source>
        <translation>错误：无法创建撤销日志文件（%1）。为保护您的文件，操作已中止。</translation>
    </message>
    <message>
        <source>--- Index processing completed: %1 ---</source>
        <translation>--- 编号处理完成：%1 ---</translation>
    </message>
    <message>
        <source>Total processed: %1, renamed: %2</source>
        <translation>共处理：%1，已重命名：%2</translation>
    </message>
    <message>
        <source>No supported media files found.</source>
        <translation>未找到支持的媒体文件。</translation>
    </message>
    <message>
        <source>  Folder: %1</source>
        <translation>  文件夹：%1</translation>
    </message>
    <message numerus="yes">
        <source>    ... and %n more skipped files</source>
        <translation>
            <numerusform>    ... 另有 %n 个跳过的文件</numerusform>
        </translation>
    </message>
    <message>
        <source>⚠️ Skipped folder (%1): %2</source>
        <translation>⚠️ 已跳过文件夹（%1）：%2</translation>
    </message>
    <message numerus="yes">
        <source>Found %n media files. Extracting metadata...</source>
        <translation>
            <numerusform>找到 %n 个媒体文件。正在提取元数据...</numerusform>
        </translation>
    </message>
    <message>
        <source>Metadata of %1 files came from the metadata cache, %2 were read with ExifTool, %3 natively with libexiv2.</source>
        <translation>%1 个文件的元数据来自元数据缓存，%2 个用 ExifTool 读取，%3 个用 libexiv2 原生读取。</translation>
    </message>
    <message>
        <source>Metadata of %1 files came from the metadata cache, %2 were read with ExifTool.</source>
        <translation>%1 个文件的元数据来自元数据缓存，%2 个用 ExifTool 读取。</translation>
    </message>
    <message>
        <source>%1 stills were read natively with libexiv2, %2 with ExifTool.</source>
        <translation>%1 张静态照片用 libexiv2 原生读取，%2 个用 ExifTool 读取。</translation>
    </message>
    <message>
        <source>Valid files collected: %1</source>
        <translation>收集到的有效文件：%1</translation>
    </message>
    <message>
        <source>No files with valid metadata were found.</source>
        <translation>未找到具有有效元数据的文件。</translation>
    </message>
    <message>
        <source>Unique files after deduplication: %1</source>
        <translation>去重后的文件：%1</translation>
    </message>
    <message numerus="yes">
        <source>  %1: %n files</source>
        <translation>
            <numerusform>  %1：%n 个文件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Skipped %n files due to missing capture time metadata:</source>
        <translation>
            <numerusform>因缺少拍摄时间元数据跳过了 %n 个文件：</numerusform>
        </translation>
    </message>
    <message>
        <source>    file skipped: %1</source>
        <translation>    已跳过文件：%1</translation>
    </message>
    <message>
        <source>  Tip: To rename these files using folder-date fallback, rename the folder to use triple underscores:</source>
        <translation>  提示：要用文件夹日期后备重命名这些文件，请把文件夹改名为使用三个下划线：</translation>
    </message>
    <message>
        <source>    Example: %1  →  %2</source>
        <translation>    示例：%1  →  %2</translation>
    </message>
    <message numerus="yes">
        <source>⚠️ Skipped %n files: name is not valid UTF-8 (left untouched)</source>
        <translation>
            <numerusform>⚠️ 跳过了 %n 个文件：名称不是有效的 UTF-8（保持原样）</numerusform>
        </translation>
    </message>
    <message>
        <source>    file skipped (name is not valid UTF-8): %1</source>
        <translation>    已跳过文件（名称不是有效的 UTF-8）：%1</translation>
    </message>
    <message>
        <source>invalid recovery record</source>
        <translation>无效的恢复记录</translation>
    </message>
    <message>
        <source>Skipped: invalid recovery record: %1</source>
        <translation>已跳过：无效的恢复记录：%1</translation>
    </message>
    <message>
        <source>refused: not in the same folder</source>
        <translation>已拒绝：不在同一文件夹中</translation>
    </message>
    <message>
        <source>Error: refused to move a file between folders: %1 -&gt; %2</source>
        <translation>错误：拒绝在文件夹之间移动文件：%1 -&gt; %2</translation>
    </message>
    <message>
        <source>file not found</source>
        <translation>文件未找到</translation>
    </message>
    <message>
        <source>Skipped: file not found: %1</source>
        <translation>已跳过：文件未找到：%1</translation>
    </message>
    <message>
        <source>refused: not a file</source>
        <translation>已拒绝：不是文件</translation>
    </message>
    <message>
        <source>Error: refused to move what is not a file: %1</source>
        <translation>错误：拒绝移动非文件的对象：%1</translation>
    </message>
    <message>
        <source>refused: not a name this program writes</source>
        <translation>已拒绝：不是本程序写入的名称</translation>
    </message>
    <message>
        <source>Error: refused to rename a file this program did not name: %1</source>
        <translation>错误：拒绝重命名不是本程序命名的文件：%1</translation>
    </message>
    <message>
        <source>another file now has this name</source>
        <translation>另一个文件现在使用此名称</translation>
    </message>
    <message>
        <source>Skipped: another file now has this name: %1</source>
        <translation>已跳过：另一个文件现在使用此名称：%1</translation>
    </message>
    <message>
        <source>target already exists: %1</source>
        <translation>目标已存在：%1</translation>
    </message>
    <message>
        <source>Skipped: target already exists: %1</source>
        <translation>已跳过：目标已存在：%1</translation>
    </message>
    <message>
        <source>Recovered: %1 -&gt; %2</source>
        <translation>已恢复：%1 -&gt; %2</translation>
    </message>
    <message>
        <source>Error: failed to recover %1: %2</source>
        <translation>错误：恢复 %1 失败：%2</translation>
    </message>
    <message>
        <source>Warning: auto rollback failed: %1 -&gt; %2: %3</source>
        <translation>警告：自动回滚失败：%1 -&gt; %2：%3</translation>
    </message>
    <message>
        <source>No rename record to recover.</source>
        <translation>没有可恢复的重命名记录。</translation>
    </message>
    <message numerus="yes">
        <source>Recovery started (%n actions)</source>
        <translation>
            <numerusform>开始恢复（%n 项操作）</numerusform>
        </translation>
    </message>
    <message>
        <source>Recovery cancelled.</source>
        <translation>恢复已取消。</translation>
    </message>
    <message>
        <source>Recovery completed: success %1, skipped %2, failed %3</source>
        <translation>恢复完成：成功 %1，跳过 %2，失败 %3</translation>
    </message>
    <message>
        <source>⚠️ Not restored: %1</source>
        <translation>⚠️ 未恢复：%1</translation>
    </message>
    <message>
        <source>cannot create folder %1</source>
        <translation>无法创建文件夹 %1</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>⚠️ Writing the undo log failed: %1</source>
        <translation>⚠️ 撤销日志写入失败：%1</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>Error: ExifTool was not found.</source>
        <translation>错误：未找到 ExifTool。</translation>
    </message>
    <message>
        <source>How to fix:</source>
        <translation>解决方法：</translation>
    </message>
    <message>
        <source>1) Windows ZIP build: put exiftool\exiftool.exe AND exiftool\exiftool_files\ next to Vellamorine.exe.</source>
        <translation>1) Windows ZIP 版本：把 exiftool\exiftool.exe 和 exiftool\exiftool_files\ 放在 Vellamorine.exe 旁边。</translation>
    </message>
    <message>
        <source>2) Or use Help &gt; ExifTool Setup to configure environment (Windows).</source>
        <translation>2) 或使用“帮助 &gt; ExifTool 设置”配置环境（Windows）。</translation>
    </message>
    <message>
        <source>1) Install ExifTool system-wide (e.g. Homebrew: brew install exiftool).</source>
        <translation>1) 在系统范围安装 ExifTool（例如 Homebrew：brew install exiftool）。</translation>
    </message>
    <message>
        <source>2) Or in a bundled .app build, place exiftool at Vellamorine.app/Contents/Resources/exiftool/exiftool.</source>
        <translation>2) 或在捆绑的 .app 版本中，把 exiftool 放到 Vellamorine.app/Contents/Resources/exiftool/exiftool。</translation>
    </message>
    <message>
        <source>3) Or use Help &gt; ExifTool Setup to open the bundled ExifTool installer (.pkg) if available.</source>
        <translation>3) 或使用“帮助 &gt; ExifTool 设置”打开捆绑的 ExifTool 安装程序（.pkg，如有）。</translation>
    </message>
    <message>
        <source>1) Install ExifTool via your package manager (e.g. apt/yum/pacman).</source>
        <translation>1) 通过软件包管理器安装 ExifTool（例如 apt/yum/pacman）。</translation>
    </message>
    <message>
        <source>2) Or place exiftool next to the app executable (in an exiftool/ folder).</source>
        <translation>2) 或把 exiftool 放在程序可执行文件旁边（放在 exiftool/ 文件夹中）。</translation>
    </message>
    <message>
        <source>3) Or use Help &gt; ExifTool Setup for guidance.</source>
        <translation>3) 或使用“帮助 &gt; ExifTool 设置”获取指导。</translation>
    </message>
    <message>
        <source>You can also set EXIFTOOL_PATH / RENAME_MEDIA_EXIFTOOL_PATH to the ExifTool executable path.</source>
        <translation>也可以将 EXIFTOOL_PATH / RENAME_MEDIA_EXIFTOOL_PATH 设置为 ExifTool 可执行文件的路径。</translation>
    </message>
    <message>
        <source>Warning: fallback batch: cannot create the temporary file list: %1</source>
        <translation>回退批处理：无法创建临时列表文件: %1</translation>
    </message>
    <message>
        <source>Warning: fallback batch: ExifTool failed: %1</source>
        <translation>回退批处理：ExifTool 执行失败: %1</translation>
    </message>
    <message>
        <source>Warning: fallback batch: ExifTool failed:</source>
        <translation>回退批处理：ExifTool 执行失败:</translation>
    </message>
    <message>
        <source>Warning: cannot read the date of %1, raw date: &apos;%2&apos;, error: %3</source>
        <translation>日期格式解析失败 %1, 原始日期: &apos;%2&apos;, 错误: %3</translation>
    </message>
    <message>
        <source>Warning: cannot read the video duration: %1, error: %2</source>
        <translation>视频时长解析失败: %1, 错误: %2</translation>
    </message>
    <message>
        <source>Warning: reading metadata failed: %1</source>
        <translation>元数据提取失败: %1</translation>
    </message>
    <message>
        <source>Error detected during extracting metadata:</source>
        <translation>提取元数据时检测到错误：</translation>
    </message>
    <message>
        <source>Error detected during extracting metadata.</source>
        <translation>提取元数据时检测到错误。</translation>
    </message>
    <message>
        <source>ExifTool&apos;s messages:</source>
        <translation>exiftool 输出信息:</translation>
    </message>
    <message>
        <source>ExifTool is not kept running between batches (%1); each batch starts its own ExifTool process.</source>
        <translation>ExifTool 不在批次之间保持运行（%1）；每个批次启动自己的 ExifTool 进程。</translation>
    </message>
    <message>
        <source>ExifTool %1 is older than %2</source>
        <translation>ExifTool %1 早于 %2</translation>
    </message>
    <message>
        <source>it could not be started: %1</source>
        <translation>无法启动：%1</translation>
    </message>
    <message>
        <source>it did not answer its first command</source>
        <translation>它没有响应第一条命令</translation>
    </message>
    <message numerus="yes">
        <source>%n files in fallback mode: folder date used (%1) | indexing = filename, mtime</source>
        <translation>
            <numerusform>%n 个文件使用后备模式：使用文件夹日期（%1）| 编号依据 = 文件名、修改时间</numerusform>
        </translation>
    </message>
    <message>
        <source>  file in fallback: %1</source>
        <translation>  后备处理的文件：%1</translation>
    </message>
    <message numerus="yes">
        <source>  ... and %n more fallback files</source>
        <translation>
            <numerusform>  ... 另有 %n 个后备处理的文件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Warning: %n day(s) need(s) more than %1 index digits (highest index in brackets): %2. Their names will not sort in capture order; set Index to %3 digits.</source>
        <translation>
            <numerusform>警告：%n 天的序号超过 %1 位数字（括号内为最大序号）：%2。这些日期的文件名将无法按拍摄时间排序；请将序号设为 %3 位。</numerusform>
        </translation>
    </message>
    <message>
        <source>Error: files in %1 cannot be renamed (%2); the run stops here.</source>
        <translation>错误：无法重命名 %1 中的文件（%2）；操作在此停止。</translation>
    </message>
    <message>
        <source>⚠️ Not restored, its step in the undo log could not be read: %1</source>
        <translation>⚠️ 未恢复，其在撤销日志中的步骤无法读取：%1</translation>
    </message>
    <message>
        <source>Nothing to undo: this run renamed no file.</source>
        <translation>无可撤销：此次运行没有重命名任何文件。</translation>
    </message>
    <message>
        <source>An undo of this run is going on (pid %1): wait until it has ended</source>
        <translation>此次运行的撤销正在进行（进程 %1）：请等待其结束</translation>
    </message>
    <message>
        <source>This run is still going on (pid %1): stop it first</source>
        <translation>此次运行仍在进行（进程 %1）：请先停止它</translation>
    </message>
    <message>
        <source>This run is still going on: stop it first</source>
        <translation>此次运行仍在进行：请先停止它</translation>
    </message>
    <message>
        <source>line %1 of the log</source>
        <translation>日志第 %1 行</translation>
    </message>
    <message>
        <source>Error: file not found: %1</source>
        <translation>错误：找不到文件：%1</translation>
    </message>
    <message>
        <source>Error: changed since preview: %1</source>
        <translation>错误：预览后文件已改变：%1</translation>
    </message>
    <message numerus="yes">
        <source>Capture time metadata is missing in %n files: starting fallback processing...</source>
        <translation>
            <numerusform>%n 个文件缺少拍摄时间元数据：开始后备处理...</numerusform>
        </translation>
    </message>
    <message>
        <source>⚠️ Metadata cache was damaged and set aside as %1; a new one was started (%2)</source>
        <translation>⚠️ 元数据缓存已损坏，已另存为 %1；已新建一个缓存（%2）</translation>
    </message>
    <message>
        <source>⚠️ Metadata cache not used (%1): the cache could not follow the renames; those files will be read again</source>
        <translation>⚠️ 未使用元数据缓存（%1）：缓存无法跟随这些重命名；这些文件下次将重新读取</translation>
    </message>
    <message>
        <source>⚠️ Metadata cache not used (%1): reading files without it</source>
        <translation>⚠️ 未使用元数据缓存（%1）：不经缓存读取文件</translation>
    </message>
    <message>
        <source>⚠️ Metadata cache was damaged and is set aside as %1; a new one is started next time</source>
        <translation>⚠️ 元数据缓存已损坏，将另存为 %1；下次运行时新建一个缓存</translation>
    </message>
    <message>
        <source>⚠️ Metadata cache: moving entries failed (%1): the cache could not follow the renames; those files will be read again</source>
        <translation>⚠️ 元数据缓存：移动条目失败（%1）：缓存无法跟随这些重命名；这些文件下次将重新读取</translation>
    </message>
    <message>
        <source>⚠️ Metadata cache stopped (reading failed: %1): the other files are read without it</source>
        <translation>⚠️ 元数据缓存已停用（读取失败：%1）：其余文件不经缓存读取</translation>
    </message>
    <message>
        <source>⚠️ Metadata cache stopped (%1 failed: %2): what is read now is not kept for next time</source>
        <translation>⚠️ 元数据缓存已停用（%1 失败：%2）：此次读取的内容不会保留到下次</translation>
    </message>
    <message>
        <source>ExifTool candidate refused: %1 (%2)</source>
        <translation>已拒绝 ExifTool 候选程序：%1（%2）</translation>
    </message>
    <message>
        <source>%1 belongs to another user</source>
        <translation>%1 属于其他用户</translation>
    </message>
    <message>
        <source>other users may change %1</source>
        <translation>其他用户可以修改 %1</translation>
    </message>
    <message>
        <source>it is not a date and time</source>
        <translation>不是日期和时间</translation>
    </message>
    <message>
        <source>there is no such day or time</source>
        <translation>没有这一天或这个时刻</translation>
    </message>
    <message>
        <source>its year is outside the years 1 to 9999</source>
        <translation>年份不在 1 到 9999 之间</translation>
    </message>
    <message>
        <source>with the time-zone offset it falls outside the years 1 to 9999</source>
        <translation>加上时区偏移后不在 1 到 9999 年之间</translation>
    </message>
    <message>
        <source>⚠️ Skipped %1: %2</source>
        <translation>⚠️ 已跳过 %1：%2</translation>
    </message>
    <message>
        <source>it is longer than any video</source>
        <translation>比任何视频都长</translation>
    </message>
    <message>
        <source>it is not a number of seconds</source>
        <translation>不是秒数</translation>
    </message>
</context>
<context>
    <name>LogPanel</name>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Progress:</source>
        <translation>进度：</translation>
    </message>
    <message>
        <source>Verbose logs</source>
        <translation>详细日志</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Logs:</source>
        <translation>日志：</translation>
    </message>
    <message>
        <source>Log detail toggled</source>
        <translation>已切换日志详细程度</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Log is empty.</source>
        <translation>日志为空。</translation>
    </message>
    <message>
        <source>the clipboard did not accept the text</source>
        <translation>剪贴板未接受该文本</translation>
    </message>
    <message>
        <source>no clipboard is available</source>
        <translation>没有可用的剪贴板</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Copy failed: %1</source>
        <translation>复制失败：%1</translation>
    </message>
    <message>
        <source>Log copied to clipboard</source>
        <translation>日志已复制到剪贴板</translation>
    </message>
    <message>
        <source>Recovering</source>
        <translation>正在恢复</translation>
    </message>
    <message>
        <source>Save Log</source>
        <translation>保存日志</translation>
    </message>
    <message>
        <source>Text Files (*.txt);;All Files (*)</source>
        <translation>文本文件 (*.txt);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Saved to:
%1</source>
        <translation>已保存到：
%1</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Failed to save:
%1</source>
        <translation>保存失败：
%1</translation>
    </message>
    <message>
        <source>Log cleared</source>
        <translation>日志已清空</translation>
    </message>
    <message numerus="yes">
        <source>about %n s left</source>
        <translation>
            <numerusform>约剩 %n 秒</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n min left</source>
        <translation>
            <numerusform>约剩 %n 分钟</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>%1: %2 files (%3%)</source>
        <translation>%1：%2 个文件（%3%）</translation>
    </message>
    <message>
        <source>Renaming</source>
        <translation>正在重命名</translation>
    </message>
    <message numerus="yes">
        <source>about %n h left</source>
        <translation>
            <numerusform>约剩 %n 小时</numerusform>
        </translation>
    </message>
    <message>
        <source>Stops the run after the file in progress; what was renamed stays recorded and can be undone.</source>
        <translation>处理完当前文件后停止运行；已重命名的文件都有记录，可以撤销。</translation>
    </message>
    <message>
        <source>How far the current run is: the share of files read, then the count of files renamed or restored, and the time left.</source>
        <translation>当前运行的进度：先是已读取文件的比例，然后是已重命名或已恢复的文件数，以及剩余时间。</translation>
    </message>
    <message>
        <source>Shows every file&apos;s step in the log; when off, the log keeps only summaries, warnings and errors.</source>
        <translation>在日志中显示每个文件的步骤；关闭时日志只保留摘要、警告和错误。</translation>
    </message>
    <message>
        <source>Copies the whole log to the clipboard.</source>
        <translation>将整个日志复制到剪贴板。</translation>
    </message>
    <message>
        <source>Saves the whole log to a text file.</source>
        <translation>将整个日志保存为文本文件。</translation>
    </message>
    <message>
        <source>Empties the log view. Recovery logs of the runs are kept.</source>
        <translation>清空日志视图。各次运行的恢复日志会保留。</translation>
    </message>
    <message>
        <source>Show log</source>
        <translation>显示日志</translation>
    </message>
    <message>
        <source>Folds the log away so the preview gets the room, or shows it again.</source>
        <translation>收起日志，让预览占用空间；或重新显示日志。</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Preview stopped</source>
        <translation>预览已停止</translation>
    </message>
    <message>
        <source>Preview ready</source>
        <translation>预览就绪</translation>
    </message>
    <message>
        <source>Preview failed</source>
        <translation>预览失败</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Preview failed. Please check the logs for details.</source>
        <translation>预览失败。详情请查看日志。</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Recovery stopped</source>
        <translation>恢复已停止</translation>
    </message>
    <message>
        <source>Recovery completed.</source>
        <translation>恢复完成。</translation>
    </message>
    <message>
        <source>Recovery completed: %1.</source>
        <translation>恢复完成：%1。</translation>
    </message>
    <message>
        <source>Recovery failed or cancelled.</source>
        <translation>恢复失败或已取消。</translation>
    </message>
    <message>
        <source>Recovery failed or was cancelled. Please check the logs.</source>
        <translation>恢复失败或已取消。请查看日志。</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Release Notes</source>
        <translation>版本说明</translation>
    </message>
    <message>
        <source>Licenses Compliance</source>
        <translation>许可证合规</translation>
    </message>
    <message>
        <source>Supported Media Formats</source>
        <translation>支持的媒体格式</translation>
    </message>
    <message>
        <source>Not found: %1</source>
        <translation>未找到：%1</translation>
    </message>
    <message numerus="yes">
        <source>Selected %n files</source>
        <translation>
            <numerusform>已选择 %n 个文件</numerusform>
        </translation>
    </message>
    <message>
        <source>Selected folder: %1</source>
        <translation>已选择文件夹：%1</translation>
    </message>
    <message>
        <source>Select one folder, or one or more files</source>
        <translation>请选择一个文件夹，或一个或多个文件</translation>
    </message>
    <message>
        <source>Please select files or a folder first.</source>
        <translation>请先选择文件或文件夹。</translation>
    </message>
    <message>
        <source>Generating preview...</source>
        <translation>正在生成预览...</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please click “Preview Renames” first.</source>
        <translation>请先点击“预览重命名”。</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Confirm Again</source>
        <translation>再次确认</translation>
    </message>
    <message>
        <source>Renaming changes file paths and may affect references in photo libraries, editing projects, or sync tools.
We recommend testing on copies first, and ensuring you can restore via Undo.

Continue anyway?</source>
        <translation>重命名会改变文件路径，可能影响照片库、编辑项目或同步工具中的引用。
建议先在副本上试用，并确保可以通过“撤销”恢复。

仍要继续吗？</translation>
    </message>
    <message>
        <source>Processing media files...</source>
        <translation>正在处理媒体文件...</translation>
    </message>
    <message>
        <source>Recovery log: %1</source>
        <translation>恢复日志：%1</translation>
    </message>
    <message>
        <source>Confirm Recovery</source>
        <translation>确认恢复</translation>
    </message>
    <message>
        <source>Starting recovery...</source>
        <translation>正在开始恢复...</translation>
    </message>
    <message>
        <source>Media Files (%1);;All Files (*)</source>
        <translation>媒体文件 (%1);;所有文件 (*)</translation>
    </message>
    <message>
        <source>(No supported media files found)</source>
        <translation>（未找到支持的媒体文件）</translation>
    </message>
    <message>
        <source>(No files match the current filter)</source>
        <translation>（没有文件符合当前筛选条件）</translation>
    </message>
    <message>
        <source>Selected folder%1:
%2</source>
        <translation>已选择文件夹%1：
%2</translation>
    </message>
    <message>
        <source>Select a folder to process</source>
        <translation>选择要处理的文件夹</translation>
    </message>
    <message>
        <source>Select media files</source>
        <translation>选择媒体文件</translation>
    </message>
    <message numerus="yes">
        <source>Selected %n files:

(Loading...)</source>
        <translation>
            <numerusform>已选择 %n 个文件：

（正在加载...）</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Selected %n files:</source>
        <translation>
            <numerusform>已选择 %n 个文件：</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Selected %n files (%1 after filter):</source>
        <translation>
            <numerusform>已选择 %n 个文件（筛选后 %1 个）：</numerusform>
        </translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>The language changes at the next start.</source>
        <translation>语言将在下次启动时更改。</translation>
    </message>
    <message>
        <source>(Loading...)</source>
        <translation>（正在加载...）</translation>
    </message>
    <message>
        <source>Stop requested (undo)...</source>
        <translation>已请求停止（撤销）...</translation>
    </message>
    <message>
        <source>Stop requested (preview)...</source>
        <translation>已请求停止（预览）...</translation>
    </message>
    <message>
        <source>Stop requested (rename)...</source>
        <translation>已请求停止（重命名）...</translation>
    </message>
    <message>
        <source>Stopping undo...</source>
        <translation>正在停止撤销...</translation>
    </message>
    <message>
        <source>Stopping preview...</source>
        <translation>正在停止预览...</translation>
    </message>
    <message>
        <source>Stopping rename...</source>
        <translation>正在停止重命名...</translation>
    </message>
    <message>
        <source>Confirm keeps the new names; Undo puts the old ones back.</source>
        <translation>“确认”保留新名称；“撤销”恢复旧名称。</translation>
    </message>
    <message>
        <source>Stopped before any rename: nothing changed</source>
        <translation>已在任何重命名之前停止：没有改动</translation>
    </message>
    <message>
        <source>Stopped: %1 of %2 renamed, kept</source>
        <translation>已停止：已重命名 %1 / %2 个，已保留</translation>
    </message>
    <message>
        <source>Completed: every file already had its new name.</source>
        <translation>已完成：每个文件都已是它的新名称。</translation>
    </message>
    <message numerus="yes">
        <source>Renamed %n files.</source>
        <translation>
            <numerusform>已重命名 %n 个文件。</numerusform>
        </translation>
    </message>
    <message>
        <source>Ready | Welcome to Vellamorine - rename photos and videos by capture time</source>
        <translation>就绪 | 欢迎使用 Vellamorine —— 按拍摄时间重命名照片和视频</translation>
    </message>
    <message>
        <source>Renamed %1 and %2.</source>
        <translation>已重命名 %1和 %2。</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n 个文件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sidecars</source>
        <translation>
            <numerusform>%n 个附属文件</numerusform>
        </translation>
    </message>
    <message>
        <source>You are about to make %1. Continue?</source>
        <translation>即将进行 %1。是否继续？</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>two sentences in a row</comment>
        <translation>%1%2</translation>
    </message>
    <message>
        <source>%1 was no longer there.</source>
        <translation>%1 已不存在。</translation>
    </message>
    <message>
        <source>%1 was changed or replaced after the preview.</source>
        <translation>%1 在预览后被更改或替换。</translation>
    </message>
    <message>
        <source>%1 could not be renamed: %2.</source>
        <translation>%1 无法重命名：%2。</translation>
    </message>
    <message numerus="yes">
        <source>All %n renames were undone; nothing changed.</source>
        <translation>
            <numerusform>全部 %n 项重命名均已撤销，没有任何更改。</numerusform>
        </translation>
    </message>
    <message>
        <source>No file was renamed; nothing changed.</source>
        <translation>没有文件被重命名，没有任何更改。</translation>
    </message>
    <message>
        <source>%1 of %2 files keep their new names. %3</source>
        <translation>%2 个文件中有 %1 个保留新名称。%3</translation>
    </message>
    <message>
        <source>Preview again.</source>
        <translation>请重新预览。</translation>
    </message>
    <message>
        <source>.</source>
        <translation>。</translation>
    </message>
    <message>
        <source>Failed: nothing changed</source>
        <translation>失败：没有任何更改</translation>
    </message>
    <message>
        <source>Failed: %1 of %2 renamed, kept</source>
        <translation>失败：已重命名 %1/%2，已保留</translation>
    </message>
    <message numerus="yes">
        <source>%Ln names restored.</source>
        <translation>
            <numerusform>已恢复 %Ln 个名称。</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>Select &amp;Folder…</source>
        <translation>选择文件夹(&amp;F)…</translation>
    </message>
    <message>
        <source>Select F&amp;iles…</source>
        <translation>选择文件(&amp;I)…</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Recovery</source>
        <translation>恢复(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>Show Help &amp;Pane</source>
        <translation>显示帮助窗格(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;About…</source>
        <translation>关于(&amp;A)…</translation>
    </message>
    <message>
        <source>&amp;Release Notes…</source>
        <translation>版本说明(&amp;R)…</translation>
    </message>
    <message>
        <source>Li&amp;censes Compliance…</source>
        <translation>许可证合规(&amp;C)…</translation>
    </message>
    <message>
        <source>Supported Media &amp;Formats…</source>
        <translation>支持的媒体格式(&amp;F)…</translation>
    </message>
    <message>
        <source>E&amp;xifTool Setup…</source>
        <translation>ExifTool 设置(&amp;X)…</translation>
    </message>
    <message>
        <source>&amp;Open Recovery Folder</source>
        <translation>打开恢复文件夹(&amp;O)</translation>
    </message>
    <message>
        <source>&amp;Export Latest Recovery Log…</source>
        <translation>导出最新的恢复日志(&amp;E)…</translation>
    </message>
    <message>
        <source>Restore From &amp;Log File…</source>
        <translation>从日志文件恢复(&amp;L)…</translation>
    </message>
    <message>
        <source>Run &amp;History…</source>
        <translation>运行历史(&amp;H)…</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>语言(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation>跟随系统(&amp;S)</translation>
    </message>
    <message>
        <source>The window shows the new language after a restart. Restart Vellamorine now?</source>
        <translation>重新启动后窗口才会显示新语言。现在重新启动 Vellamorine 吗？</translation>
    </message>
    <message>
        <source>Restart now</source>
        <translation>立即重新启动</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>稍后</translation>
    </message>
    <message>
        <source>no capture time</source>
        <translation>没有拍摄时间</translation>
    </message>
    <message numerus="yes">
        <source>%n file is skipped: %1</source>
        <translation>
            <numerusform>跳过 %n 个文件：%1</numerusform>
        </translation>
    </message>
    <message>
        <source>; </source>
        <translation>；</translation>
    </message>
    <message>
        <source>Preview ready: %1.</source>
        <translation>预览就绪：%1。</translation>
    </message>
    <message>
        <source>Nothing to rename: every file already has its name.</source>
        <translation>无需重命名：每个文件都已是其新名称。</translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>另有 %n 个</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>You are about to rename %Ln files. Continue?</source>
        <translation>
            <numerusform>即将重命名 %Ln 个文件。是否继续？</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Preview again to rename the %Ln files left</source>
        <translation>
            <numerusform>请重新预览以重命名剩余的 %Ln 个文件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Undo the last rename (%Ln files)?</source>
        <translation>
            <numerusform>撤销上一次重命名（%Ln 个文件）吗？</numerusform>
        </translation>
    </message>
    <message>
        <source>Undo %1?</source>
        <translation>撤销 %1 吗？</translation>
    </message>
    <message>
        <source> (Photos only)</source>
        <translation>（仅照片）</translation>
    </message>
    <message>
        <source> (Videos only)</source>
        <translation>（仅视频）</translation>
    </message>
    <message>
        <source>Settings changed: preview again</source>
        <translation>设置已更改：请重新预览</translation>
    </message>
</context>
<context>
    <name>Outcome</name>
    <message>
        <source>Failed: %1</source>
        <translation>失败：%1</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>Recovery cancelled</source>
        <translation>恢复已取消</translation>
    </message>
    <message>
        <source>Recovery completed</source>
        <translation>恢复完成</translation>
    </message>
    <message>
        <source>Recovery failed</source>
        <translation>恢复失败</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>已完成</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
</context>
<context>
    <name>PhotoPane</name>
    <message>
        <source>sidecar</source>
        <translation>附属文件</translation>
    </message>
    <message>
        <source>one shot</source>
        <translation>同一拍摄</translation>
    </message>
    <message>
        <source>Files of this unit:</source>
        <translation>同组文件：</translation>
    </message>
    <message>
        <source>Files of this unit</source>
        <translation>同组文件</translation>
    </message>
    <message>
        <source>No photo</source>
        <translation>无照片</translation>
    </message>
    <message>
        <source>Select a row to see its photo.</source>
        <translation>选择一行即可查看其照片。</translation>
    </message>
    <message>
        <source>Photo of %1</source>
        <translation>%1 的照片</translation>
    </message>
    <message>
        <source>Captured: %1 (the folder&apos;s date)</source>
        <translation>拍摄时间：%1（文件夹的日期）</translation>
    </message>
    <message>
        <source>Captured: %1</source>
        <translation>拍摄时间：%1</translation>
    </message>
    <message>
        <source>Capture time unknown</source>
        <translation>拍摄时间未知</translation>
    </message>
    <message>
        <source>Camera: %1</source>
        <translation>相机：%1</translation>
    </message>
    <message>
        <source>Camera unknown</source>
        <translation>相机未知</translation>
    </message>
</context>
<context>
    <name>Plan</name>
    <message numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n 个文件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sidecar(s)</source>
        <translation>
            <numerusform>%n 个附属文件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rename(s): %1 and %2</source>
        <translation>
            <numerusform>%n 项重命名：%1和 %2</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Presentation</name>
    <message>
        <source>Overview</source>
        <translation>概览</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>技巧</translation>
    </message>
    <message>
        <source>Quick Guide</source>
        <translation>快速指南</translation>
    </message>
</context>
<context>
    <name>PreviewPanel</name>
    <message>
        <source>Original name</source>
        <translation>原文件名</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>新文件名</translation>
    </message>
    <message>
        <source>Preview Renames</source>
        <translation>预览重命名</translation>
    </message>
    <message>
        <source>Original names</source>
        <translation>原文件名列表</translation>
    </message>
    <message>
        <source>New names</source>
        <translation>新文件名列表</translation>
    </message>
    <message>
        <source>Start Rename</source>
        <translation>开始重命名</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message numerus="yes">
        <source>Preview ready: %n files</source>
        <translation>
            <numerusform>预览就绪：%n 个文件</numerusform>
        </translation>
    </message>
    <message>
        <source>View details…</source>
        <translation>查看详情…</translation>
    </message>
    <message>
        <source>View diff…</source>
        <translation>查看差异…</translation>
    </message>
    <message>
        <source>Copy original name</source>
        <translation>复制原文件名</translation>
    </message>
    <message>
        <source>Copy new name</source>
        <translation>复制新文件名</translation>
    </message>
    <message>
        <source>Copy both (original\tnew)</source>
        <translation>复制两者（原名\t新名）</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please click “Preview Renames” first.</source>
        <translation>请先点击“预览重命名”。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Failed to save: %1</source>
        <translation>保存失败：%1</translation>
    </message>
    <message>
        <source>Save failed</source>
        <translation>保存失败</translation>
    </message>
    <message>
        <source>Saved: %1</source>
        <translation>已保存：%1</translation>
    </message>
    <message>
        <source>Save Preview List…</source>
        <translation>保存预览列表…</translation>
    </message>
    <message>
        <source>The files already carry their new names. Confirm keeps them and ends the run; Undo is then still possible until you select other files, and later from Recovery &gt; Run History.</source>
        <translation>文件已经使用新名称。“确认”保留新名称并结束本次运行；之后在选择其他文件之前仍可撤销，以后也可在“恢复 &gt; 运行历史”中撤销。</translation>
    </message>
    <message>
        <source>Gives every file of the last rename its old name back, using the run&apos;s recovery log.</source>
        <translation>借助本次运行的恢复日志，让上次重命名的每个文件恢复旧名称。</translation>
    </message>
    <message>
        <source>  (sidecar)</source>
        <translation>  （附属文件）</translation>
    </message>
    <message>
        <source>  (one shot)</source>
        <translation>  （同一拍摄）</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation>文件夹：%1</translation>
    </message>
    <message>
        <source>Sidecar of %1: it follows that file&apos;s new name.</source>
        <translation>%1 的附属文件：随该文件的新名称一起重命名。</translation>
    </message>
    <message>
        <source>One shot with %1: they share one index.</source>
        <translation>与 %1 为同一拍摄：共用一个序号。</translation>
    </message>
    <message>
        <source>Saves the preview&apos;s original and new names to a CSV or text file.</source>
        <translation>将预览中的原名称和新名称保存为 CSV 或文本文件。</translation>
    </message>
    <message>
        <source>Reads the capture time of every selected file and shows the names it would get. Nothing is renamed yet.</source>
        <translation>读取每个所选文件的拍摄时间，并显示它们将获得的名称。此时不会重命名任何文件。</translation>
    </message>
    <message>
        <source>Renames the files as the preview shows, after two questions. Every step is written to a recovery log first, so the run can be undone.</source>
        <translation>经过两次确认后，按预览所示重命名文件。每一步都会先写入恢复日志，因此可以撤销本次运行。</translation>
    </message>
    <message>
        <source>Find in preview</source>
        <translation>在预览中查找</translation>
    </message>
    <message>
        <source>Find in preview (Ctrl+F)</source>
        <translation>在预览中查找（Ctrl+F）</translation>
    </message>
    <message>
        <source>Rows shown</source>
        <translation>显示的行</translation>
    </message>
    <message>
        <source>All rows</source>
        <translation>所有行</translation>
    </message>
    <message>
        <source>Only renames</source>
        <translation>仅重命名的行</translation>
    </message>
    <message>
        <source>Only unchanged rows</source>
        <translation>仅不变的行</translation>
    </message>
    <message>
        <source>Only sidecars</source>
        <translation>仅附属文件</translation>
    </message>
    <message>
        <source>Only shots</source>
        <translation>仅同一拍摄的文件</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>照片</translation>
    </message>
    <message>
        <source>Shows or hides the photo of the selected row.</source>
        <translation>显示或隐藏所选行的照片。</translation>
    </message>
    <message numerus="yes">
        <source>⚠️ Thumbnails were not moved to the new names (%n left behind): %1</source>
        <translation>
            <numerusform>⚠️ 缩略图未能随文件移到新名称下（%n 个留在原处）：%1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %Ln rows</source>
        <translation>
            <numerusform>显示 %1 行，共 %Ln 行</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln rows</source>
        <translation>
            <numerusform>%Ln 行</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PreviewRowDialogs</name>
    <message>
        <source>Capture date: %1, taken from the dated folder name “%2” (the file&apos;s tags hold no capture time, so the name carries no time)</source>
        <translation>拍摄日期：%1，取自带日期的文件夹名称“%2”（文件的标签中没有拍摄时间，因此名称中不含时间）</translation>
    </message>
    <message>
        <source>Capture time: %1, read from the file&apos;s tags</source>
        <translation>拍摄时间：%1，读取自文件的标签</translation>
    </message>
    <message>
        <source>Event/Location: %1, from the folder name</source>
        <translation>事件/地点：%1，来自文件夹名称</translation>
    </message>
    <message>
        <source>Live Photo: the still and the video of the pair share one index</source>
        <translation>实况照片：这一对照片和视频共用一个序号</translation>
    </message>
    <message>
        <source>Panorama: yes</source>
        <translation>全景：是</translation>
    </message>
    <message>
        <source>Video length: %1</source>
        <translation>视频时长：%1</translation>
    </message>
    <message>
        <source>Camera make: %1</source>
        <translation>相机品牌：%1</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation>文件夹：%1</translation>
    </message>
    <message>
        <source>Sidecar of %1: renamed with it, so it keeps matching its new name</source>
        <translation>%1 的附属文件：随其一起重命名，因此始终与其新名称匹配</translation>
    </message>
    <message>
        <source>Shot: %1 share one index</source>
        <translation>拍摄组：%1 共用一个序号</translation>
    </message>
    <message>
        <source>Sidecar: %1 → %2</source>
        <translation>附属文件：%1 → %2</translation>
    </message>
    <message>
        <source>Preview details</source>
        <translation>预览详情</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原名</translation>
    </message>
    <message>
        <source>New</source>
        <translation>新名</translation>
    </message>
    <message>
        <source>Copy original</source>
        <translation>复制原名</translation>
    </message>
    <message>
        <source>Copy new</source>
        <translation>复制新名</translation>
    </message>
    <message>
        <source>Copy both</source>
        <translation>复制两者</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Preview diff</source>
        <translation>预览差异</translation>
    </message>
    <message>
        <source>Changed parts are highlighted.</source>
        <translation>已突出显示更改的部分。</translation>
    </message>
    <message>
        <source>Changed parts</source>
        <translation>更改的部分</translation>
    </message>
</context>
<context>
    <name>RenameSettingsPanel</name>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Use metadata cache</source>
        <translation>使用元数据缓存</translation>
    </message>
    <message>
        <source>Reuse the capture times read before from files that have not changed since</source>
        <translation>对自上次读取后未改变的文件，直接复用之前读取的拍摄时间</translation>
    </message>
    <message>
        <source>Template:</source>
        <translation>模板：</translation>
    </message>
    <message>
        <source>Index:</source>
        <translation>序号：</translation>
    </message>
    <message>
        <source>Timezone offset:</source>
        <translation>时区偏移：</translation>
    </message>
    <message>
        <source>Read photos with ExifTool only</source>
        <translation>只用 ExifTool 读取照片</translation>
    </message>
    <message>
        <source>By default photos are read natively with libexiv2, which is fast and gives the same capture times. Turn this on to read every photo with ExifTool, the reference reader; it is slower.</source>
        <translation>默认情况下，照片用 libexiv2 原生读取，速度快，得到的拍摄时间相同。打开此项后，每张照片都用参考读取器 ExifTool 读取；速度较慢。</translation>
    </message>
    <message>
        <source>Hours added to every capture time, of photos and videos alike (for a camera clock set to the wrong zone). The value is saved and the command-line tool uses it too.</source>
        <translation>加到每个拍摄时间上的小时数，照片和视频同样适用（用于相机时钟设错时区的情况）。该值会被保存，命令行工具也会使用。</translation>
    </message>
    <message>
        <source>A1: date, index, event or place, moment, time
2016-08-16___001___Paris___Eiffel_Tower___08.22.31__IMG_1001.HEIC</source>
        <translation>A1：日期、序号、事件或地点、时刻、时间
2016-08-16___001___Paris___Eiffel_Tower___08.22.31__IMG_1001.HEIC</translation>
    </message>
    <message>
        <source>A2: date, index, event or place, time, moment
2016-08-16___001___Paris___08.22.31___Eiffel_Tower__IMG_1001.HEIC</source>
        <translation>A2：日期、序号、事件或地点、时间、时刻
2016-08-16___001___Paris___08.22.31___Eiffel_Tower__IMG_1001.HEIC</translation>
    </message>
    <message>
        <source>A3: date, event or place, index, moment, time (numbered events such as 01_Paris sort first)
2016-08-16___Paris___001___Eiffel_Tower___08.22.31__IMG_1001.HEIC</source>
        <translation>A3：日期、事件或地点、序号、时刻、时间（带编号的事件如 01_Paris 排在前面）
2016-08-16___Paris___001___Eiffel_Tower___08.22.31__IMG_1001.HEIC</translation>
    </message>
    <message>
        <source>How a new name is built from the capture time and the folder&apos;s name (event or place, then moment, as in Paris___Eiffel_Tower):</source>
        <translation>新名称如何由拍摄时间和文件夹名称（事件或地点，然后是时刻，例如 Paris___Eiffel_Tower）组成：</translation>
    </message>
    <message>
        <source>Digits of the per-day index (3 gives 001 to 999). Choose enough for the busiest day: on a day with more files than the digits hold, the names no longer sort in capture order.</source>
        <translation>每日序号的位数（3 位为 001 到 999）。请按文件最多的一天选择足够的位数：某天的文件数超过位数所能容纳的范围时，名称将不再按拍摄顺序排序。</translation>
    </message>
</context>
<context>
    <name>RunHistory</name>
    <message>
        <source>an unknown time</source>
        <translation>未知时间</translation>
    </message>
    <message>
        <source>an unknown folder</source>
        <translation>未知文件夹</translation>
    </message>
    <message numerus="yes">
        <source>%n steps</source>
        <translation>
            <numerusform>%n 步</numerusform>
        </translation>
    </message>
    <message>
        <source>the run of %1 in %2 (%3)</source>
        <translation>%1 在 %2 进行的那次重命名（%3）</translation>
    </message>
    <message>
        <source>completed</source>
        <translation>已完成</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>rolled back</source>
        <translation>已回滚</translation>
    </message>
    <message>
        <source>partly rolled back</source>
        <translation>部分回滚</translation>
    </message>
    <message>
        <source>undone</source>
        <translation>已撤销</translation>
    </message>
    <message>
        <source>partly undone</source>
        <translation>部分撤销</translation>
    </message>
    <message>
        <source>damaged</source>
        <translation>已损坏</translation>
    </message>
    <message>
        <source>running</source>
        <translation>运行中</translation>
    </message>
</context>
<context>
    <name>RunHistoryDialog</name>
    <message>
        <source>Old name</source>
        <translation>旧名称</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>新名称</translation>
    </message>
    <message>
        <source>Run History</source>
        <translation>运行历史</translation>
    </message>
    <message>
        <source>Runs found in the recovery folders, newest first:</source>
        <translation>恢复文件夹中找到的运行记录，最新的在前：</translation>
    </message>
    <message>
        <source>Runs</source>
        <translation>运行记录</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Renamed</source>
        <translation>已重命名</translation>
    </message>
    <message>
        <source>State</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Log file</source>
        <translation>日志文件</translation>
    </message>
    <message>
        <source>Reading progress</source>
        <translation>读取进度</translation>
    </message>
    <message>
        <source>Undo This Run…</source>
        <translation>撤销此次运行...</translation>
    </message>
    <message>
        <source>Show Steps</source>
        <translation>显示步骤</translation>
    </message>
    <message>
        <source>Open Recovery Folder</source>
        <translation>打开恢复文件夹</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>No runs found.</source>
        <translation>未找到运行记录。</translation>
    </message>
    <message numerus="yes">
        <source>Reading %n logs...</source>
        <translation>
            <numerusform>正在读取 %n 个日志...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> (%n unreadable lines)</source>
        <translation>
            <numerusform>（%n 行无法读取）</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n runs.</source>
        <translation>
            <numerusform>共 %n 次运行。</numerusform>
        </translation>
    </message>
    <message>
        <source>Read %1 of %2 logs...</source>
        <translation>已读取 %1/%2 个日志...</translation>
    </message>
    <message>
        <source>Run Steps</source>
        <translation>运行步骤</translation>
    </message>
    <message>
        <source>Steps of %1:</source>
        <translation>%1 的步骤：</translation>
    </message>
    <message>
        <source>Steps</source>
        <translation>步骤</translation>
    </message>
    <message>
        <source>Reading the log...</source>
        <translation>正在读取日志...</translation>
    </message>
    <message>
        <source>Steps summary</source>
        <translation>步骤摘要</translation>
    </message>
    <message>
        <source>Save list</source>
        <translation>保存列表</translation>
    </message>
    <message>
        <source>The log could not be read: %1</source>
        <translation>无法读取日志：%1</translation>
    </message>
    <message numerus="yes">
        <source>%n steps in %1</source>
        <translation>
            <numerusform>%n 步，位于 %1</numerusform>
        </translation>
    </message>
    <message>
        <source>reading...</source>
        <translation>正在读取...</translation>
    </message>
    <message>
        <source>%1 (pid %2)</source>
        <translation>%1（进程 %2）</translation>
    </message>
</context>
<context>
    <name>Skip</name>
    <message>
        <source>new name too long for the file system</source>
        <translation>新名称对文件系统来说太长</translation>
    </message>
    <message>
        <source>a file that moves with it has a new name too long for the file system</source>
        <translation>随它一起移动的某个文件的新名称对文件系统来说太长</translation>
    </message>
    <message numerus="yes">
        <source>Skipped %n: %1</source>
        <translation>
            <numerusform>已跳过 %n 个：%1</numerusform>
        </translation>
    </message>
    <message>
        <source>missing capture time</source>
        <translation>缺少拍摄时间</translation>
    </message>
    <message>
        <source>name is not valid UTF-8</source>
        <translation>名称不是有效的 UTF-8</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>权限被拒绝</translation>
    </message>
    <message>
        <source>ExifTool took too long on this file</source>
        <translation>ExifTool 处理此文件耗时过长</translation>
    </message>
    <message>
        <source>ExifTool ran out of memory on this file</source>
        <translation>ExifTool 处理此文件时内存不足</translation>
    </message>
    <message>
        <source>ExifTool ended without an answer for this file</source>
        <translation>ExifTool 未给出此文件的结果就结束了</translation>
    </message>
</context>
<context>
    <name>Thumbnails</name>
    <message>
        <source>The file is no longer there.</source>
        <translation>文件已不在原处。</translation>
    </message>
    <message>
        <source>The file cannot be read.</source>
        <translation>无法读取该文件。</translation>
    </message>
    <message>
        <source>The file cannot be read: %1</source>
        <translation>无法读取该文件：%1</translation>
    </message>
    <message>
        <source>No picture can be made of this type of file.</source>
        <translation>无法为此类文件生成图片。</translation>
    </message>
    <message>
        <source>The picture in the file cannot be decoded.</source>
        <translation>无法解码文件中的图片。</translation>
    </message>
    <message>
        <source>The picture in the file cannot be decoded: %1</source>
        <translation>无法解码文件中的图片：%1</translation>
    </message>
    <message>
        <source>No frame of the video can be read.</source>
        <translation>无法读取视频的任何一帧。</translation>
    </message>
    <message>
        <source>No frame of the video can be read: %1</source>
        <translation>无法读取视频的任何一帧：%1</translation>
    </message>
    <message>
        <source>The picture was no longer needed.</source>
        <translation>已不再需要这张图片。</translation>
    </message>
</context>
<context>
    <name>UndoUiController</name>
    <message>
        <source>Log Files (*.jsonl);;All Files (*)</source>
        <translation>日志文件 (*.jsonl);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Recovery folder:
%1</source>
        <translation>恢复文件夹：
%1</translation>
    </message>
    <message>
        <source>No recovery log found to export.</source>
        <translation>没有可导出的恢复日志。</translation>
    </message>
    <message>
        <source>Export Recovery Log</source>
        <translation>导出恢复日志</translation>
    </message>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 已存在。要替换吗？</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Recovery log exported to:
%1</source>
        <translation>恢复日志已导出到：
%1</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Export failed:
%1</source>
        <translation>导出失败：
%1</translation>
    </message>
    <message>
        <source>Select Recovery Log File</source>
        <translation>选择恢复日志文件</translation>
    </message>
    <message>
        <source>Please wait until the current operation has finished.</source>
        <translation>请等待当前操作完成。</translation>
    </message>
    <message>
        <source>Not a regular file: %1</source>
        <translation>不是普通文件：%1</translation>
    </message>
    <message>
        <source>File not found.</source>
        <translation>文件未找到。</translation>
    </message>
    <message>
        <source>No recovery actions found in this log.</source>
        <translation>此日志中没有可恢复的操作。</translation>
    </message>
    <message>
        <source>This log indicates the rename was rolled back automatically.</source>
        <translation>此日志表明该次重命名已自动回滚。</translation>
    </message>
    <message>
        <source>Nothing to undo: this log was already undone.</source>
        <translation>无需撤销：此日志已撤销过。</translation>
    </message>
    <message>
        <source>Nothing can be undone in %1: no file it renamed is under its new name.</source>
        <translation>%1 中没有可撤销的内容：它重命名过的文件都不在新名称下。</translation>
    </message>
    <message>
        <source>Confirm Recovery</source>
        <translation>确认恢复</translation>
    </message>
    <message numerus="yes">
        <source>Undo %1.

Recover %n renames using the log file:

%2

Continue?</source>
        <translation>
            <numerusform>撤销 %1。

使用以下日志文件恢复 %n 项重命名：

%2

继续吗？</numerusform>
        </translation>
    </message>
    <message>
        <source>Starting recovery (from selected log)...</source>
        <translation>正在开始恢复（来自所选日志）...</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Failed to save: %1</source>
        <translation>保存失败：%1</translation>
    </message>
    <message>
        <source>Saved: %1</source>
        <translation>已保存：%1</translation>
    </message>
    <message>
        <source>Nothing to undo: this run renamed no file.</source>
        <translation>无可撤销：此次运行没有重命名任何文件。</translation>
    </message>
</context>
</TS>
