<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Cli</name>
    <message numerus="yes">
        <source>%1: %Ln files, %2 to %3</source>
        <translation>
            <numerusform>%1: %Ln file, %2 to %3</numerusform>
            <numerusform>%1: %Ln files, %2 to %3</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n renamed</source>
        <translation>
            <numerusform>%n renamed</numerusform>
            <numerusform>%n renamed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files renamed</source>
        <translation>
            <numerusform>%n file renamed</numerusform>
            <numerusform>%n files renamed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Recover %n renames using the log file:</source>
        <translation>
            <numerusform>Recover %n rename using the log file:</numerusform>
            <numerusform>Recover %n renames using the log file:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>ExifTool reported problems with %n files (--verbose shows its messages in full).</source>
        <translation>
            <numerusform>ExifTool reported problems with %n file (--verbose shows its messages in full).</numerusform>
            <numerusform>ExifTool reported problems with %n files (--verbose shows its messages in full).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Thumbnails were not moved to the new names (%n left behind): %1</source>
        <translation>
            <numerusform>Thumbnails were not moved to the new names (%n left behind): %1</numerusform>
            <numerusform>Thumbnails were not moved to the new names (%n left behind): %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FileList</name>
    <message numerus="yes">
        <source>Sidecars renamed with these files: %n</source>
        <translation>
            <numerusform>Sidecars renamed with these files: %n</numerusform>
            <numerusform>Sidecars renamed with these files: %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FileListPanel</name>
    <message numerus="yes">
        <source>Page %1/%2 | %n media files | PgUp/PgDn</source>
        <translation>
            <numerusform>Page %1/%2 | %n media file | PgUp/PgDn</numerusform>
            <numerusform>Page %1/%2 | %n media files | PgUp/PgDn</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Log</name>
    <message numerus="yes">
        <source>⚠️ Damaged undo log: %n lines could not be read; the steps they held cannot be undone.</source>
        <translation>
            <numerusform>⚠️ Damaged undo log: %n line could not be read; the steps it held cannot be undone.</numerusform>
            <numerusform>⚠️ Damaged undo log: %n lines could not be read; the steps they held cannot be undone.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>    ... and %n more skipped files</source>
        <translation>
            <numerusform>    ... and %n more skipped file</numerusform>
            <numerusform>    ... and %n more skipped files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Found %n media files. Extracting metadata...</source>
        <translation>
            <numerusform>Found %n media file. Extracting metadata...</numerusform>
            <numerusform>Found %n media files. Extracting metadata...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>  %1: %n files</source>
        <translation>
            <numerusform>  %1: %n file</numerusform>
            <numerusform>  %1: %n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Skipped %n files due to missing capture time metadata:</source>
        <translation>
            <numerusform>Skipped %n file due to missing capture time metadata:</numerusform>
            <numerusform>Skipped %n files due to missing capture time metadata:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>⚠️ Skipped %n files: name is not valid UTF-8 (left untouched)</source>
        <translation>
            <numerusform>⚠️ Skipped %n file: name is not valid UTF-8 (left untouched)</numerusform>
            <numerusform>⚠️ Skipped %n files: name is not valid UTF-8 (left untouched)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Recovery started (%n actions)</source>
        <translation>
            <numerusform>Recovery started (%n action)</numerusform>
            <numerusform>Recovery started (%n actions)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files in fallback mode: folder date used (%1) | indexing = filename, mtime</source>
        <translation>
            <numerusform>%n file in fallback mode: folder date used (%1) | indexing = filename, mtime</numerusform>
            <numerusform>%n files in fallback mode: folder date used (%1) | indexing = filename, mtime</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>  ... and %n more fallback files</source>
        <translation>
            <numerusform>  ... and %n more fallback file</numerusform>
            <numerusform>  ... and %n more fallback files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Warning: %n day(s) need(s) more than %1 index digits (highest index in brackets): %2. Their names will not sort in capture order; set Index to %3 digits.</source>
        <translation>
            <numerusform>Warning: %n day needs more than %1 index digits (highest index in brackets): %2. Its names will not sort in capture order; set Index to %3 digits.</numerusform>
            <numerusform>Warning: %n days need more than %1 index digits (highest index in brackets): %2. Their names will not sort in capture order; set Index to %3 digits.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Capture time metadata is missing in %n files: starting fallback processing...</source>
        <translation>
            <numerusform>Capture time metadata is missing in %n file: starting fallback processing...</numerusform>
            <numerusform>Capture time metadata is missing in %n files: starting fallback processing...</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>LogPanel</name>
    <message numerus="yes">
        <source>about %n s left</source>
        <translation>
            <numerusform>about %n s left</numerusform>
            <numerusform>about %n s left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n min left</source>
        <translation>
            <numerusform>about %n min left</numerusform>
            <numerusform>about %n min left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>about %n h left</source>
        <translation>
            <numerusform>about %n h left</numerusform>
            <numerusform>about %n h left</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <source>Selected %n files</source>
        <translation>
            <numerusform>Selected %n file</numerusform>
            <numerusform>Selected %n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Selected %n files:

(Loading...)</source>
        <translation>
            <numerusform>Selected %n file:

(Loading...)</numerusform>
            <numerusform>Selected %n files:

(Loading...)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Selected %n files:</source>
        <translation>
            <numerusform>Selected %n file:</numerusform>
            <numerusform>Selected %n files:</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Selected %n files (%1 after filter):</source>
        <translation>
            <numerusform>Selected %n file (%1 after filter):</numerusform>
            <numerusform>Selected %n files (%1 after filter):</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Renamed %n files.</source>
        <translation>
            <numerusform>Renamed %n file.</numerusform>
            <numerusform>Renamed %n files.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sidecars</source>
        <translation>
            <numerusform>%n sidecar</numerusform>
            <numerusform>%n sidecars</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>All %n renames were undone; nothing changed.</source>
        <translation>
            <numerusform>The rename was undone; nothing changed.</numerusform>
            <numerusform>All %n renames were undone; nothing changed.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln names restored.</source>
        <translation>
            <numerusform>%Ln name restored.</numerusform>
            <numerusform>%Ln names restored.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file is skipped: %1</source>
        <translation>
            <numerusform>%n file is skipped: %1</numerusform>
            <numerusform>%n files are skipped: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>and %n more</numerusform>
            <numerusform>and %n more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>You are about to rename %Ln files. Continue?</source>
        <translation>
            <numerusform>You are about to rename %Ln file. Continue?</numerusform>
            <numerusform>You are about to rename %Ln files. Continue?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Preview again to rename the %Ln files left</source>
        <translation>
            <numerusform>Preview again to rename the %Ln file left</numerusform>
            <numerusform>Preview again to rename the %Ln files left</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Undo the last rename (%Ln files)?</source>
        <translation>
            <numerusform>Undo the last rename (%Ln file)?</numerusform>
            <numerusform>Undo the last rename (%Ln files)?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Plan</name>
    <message numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n sidecar(s)</source>
        <translation>
            <numerusform>%n sidecar</numerusform>
            <numerusform>%n sidecars</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n rename(s): %1 and %2</source>
        <translation>
            <numerusform>%n rename: %1 and %2</numerusform>
            <numerusform>%n renames: %1 and %2</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PreviewPanel</name>
    <message numerus="yes">
        <source>Preview ready: %n files</source>
        <translation>
            <numerusform>Preview ready: %n file</numerusform>
            <numerusform>Preview ready: %n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>⚠️ Thumbnails were not moved to the new names (%n left behind): %1</source>
        <translation>
            <numerusform>⚠️ Thumbnails were not moved to the new names (%n left behind): %1</numerusform>
            <numerusform>⚠️ Thumbnails were not moved to the new names (%n left behind): %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 of %Ln rows</source>
        <translation>
            <numerusform>%1 of %Ln row</numerusform>
            <numerusform>%1 of %Ln rows</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln rows</source>
        <translation>
            <numerusform>%Ln row</numerusform>
            <numerusform>%Ln rows</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RunHistory</name>
    <message numerus="yes">
        <source>%n steps</source>
        <translation>
            <numerusform>%n step</numerusform>
            <numerusform>%n steps</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RunHistoryDialog</name>
    <message numerus="yes">
        <source>Reading %n logs...</source>
        <translation>
            <numerusform>Reading %n log...</numerusform>
            <numerusform>Reading %n logs...</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> (%n unreadable lines)</source>
        <translation>
            <numerusform> (%n unreadable line)</numerusform>
            <numerusform> (%n unreadable lines)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n runs.</source>
        <translation>
            <numerusform>%n run.</numerusform>
            <numerusform>%n runs.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n steps in %1</source>
        <translation>
            <numerusform>%n step in %1</numerusform>
            <numerusform>%n steps in %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Skip</name>
    <message numerus="yes">
        <source>Skipped %n: %1</source>
        <translation>
            <numerusform>Skipped %n: %1</numerusform>
            <numerusform>Skipped %n: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>UndoUiController</name>
    <message numerus="yes">
        <source>Undo %1.

Recover %n renames using the log file:

%2

Continue?</source>
        <translation>
            <numerusform>Undo %1.

Recover %n rename using the log file:

%2

Continue?</numerusform>
            <numerusform>Undo %1.

Recover %n renames using the log file:

%2

Continue?</numerusform>
        </translation>
    </message>
</context>
</TS>
