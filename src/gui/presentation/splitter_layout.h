#pragma once

class QSplitter;
class QWidget;

// Starting proportions and drag limits of the window's splitters. Shares and limits are computed
// from the splitter's own extent, handle included; the handle's width is then taken from the second
// part, so the first part gets exactly its share. Each function does nothing while its splitter is
// absent or has no size yet.

// The splitter's extent along its orientation: height of a vertical one, width of a horizontal one.
int splitter_extent(const QSplitter *splitter);

// Upper part 53 % of the height.
void init_left_split(QSplitter *splitter);
// Lower part 45 % of the height, then the boundary moved 10 px up.
void init_right_split(QSplitter *splitter);
// Left column 45 % of the width.
void init_preview_split(QSplitter *splitter);

// Keeps the first part between min_ratio and max_ratio of the extent (the second part gets the
// rest) through the parts' minimum and maximum sizes, and pulls a split that lies outside back in.
// `syncing` guards against the re-entry the size change itself causes.
void sync_bounded_split(QSplitter *splitter, QWidget *first, QWidget *second, double min_ratio, double max_ratio,
    bool &syncing);

// Both parts at least min_ratio of the extent; Qt keeps the split within those minimums.
void sync_minimum_split(QSplitter *splitter, QWidget *first, QWidget *second, double min_ratio);
