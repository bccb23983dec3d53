// An owner-drawn grid: rows and columns of cells that the owner paints, with
// fixed leading rows and columns, a current cell, keyboard navigation and
// scrolling by whole rows and columns.
//
// Layout: fixed columns (0 … fixedCols-1) stay at the left, then the columns
// from leftCol on; fixed rows stay at the top, then the rows from topRow on.
// Each column is followed by a vertical grid line and each row by a horizontal
// one, gridLineWidth pixels wide when the options ask for that line (fixed
// lines for fixed cells, the other lines for the rest), else no gap at all.
// Only the rows and columns on screen are ever visited, so the row count may
// be large.
#pragma once

#include <functional>
#include <vector>

#include <QAbstractScrollArea>

#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/geometry.h"
#include "platform/keys.h"

using GridOptions = unsigned;
enum GridOption : GridOptions {
  goFixedVertLine = 1,
  goFixedHorzLine = 2,
  goVertLine = 4,
  goHorzLine = 8,
  goRangeSelect = 16,        // Shift+keys, Shift+click and dragging select a range
  goDrawFocusSelected = 32,  // accepted for the windows that set it; the focused cell is always drawn selected
  goRowSizing = 64,          // the user drags a row's lower border to size the row
  goColSizing = 128,         // the user drags a column's right border to size the column
  goRowSelect = 256,      // the selection spans whole rows; Left and Right scroll
  goThumbTracking = 512,  // the view follows the scroll thumb while it is dragged
  goTabs = 1024,          // Tab moves the current cell instead of the focus
  goPixelHorzScroll = 2048,  // the scrollable columns scroll sideways by pixels, not by whole columns
};
inline constexpr GridOptions kDefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

enum class ScrollBars { None, Horizontal, Vertical, Both };

// What the cell being drawn is: inside the selection, the current cell of a
// grid that has the input focus, in a fixed row or column.
struct CellState {
  bool selected = false;
  bool focused = false;
  bool fixed = false;
};

// A cell position; -1 in an axis that points at no cell.
struct GridCoord {
  int col = -1;
  int row = -1;
  friend bool operator==(const GridCoord&, const GridCoord&) = default;
};

// A block of cells, both ends included.
struct GridRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool contains(int col, int row) const { return col >= left && col <= right && row >= top && row <= bottom; }
  friend bool operator==(const GridRect&, const GridRect&) = default;
};

class DrawGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit DrawGrid(QWidget* parent = nullptr);
  ~DrawGrid() override;

  // ---- Counts ----
  int colCount() const { return colCount_; }
  void setColCount(int count);
  int rowCount() const { return rowCount_; }
  void setRowCount(int count);
  // Changing the fixed counts puts the view and the current cell at the first
  // scrollable cell.
  int fixedCols() const { return fixedCols_; }
  void setFixedCols(int count);
  int fixedRows() const { return fixedRows_; }
  void setFixedRows(int count);

  // ---- Sizes ----
  // Setting the default width or height gives every column or row that size.
  int defaultColWidth() const { return defaultColWidth_; }
  void setDefaultColWidth(int width);
  int defaultRowHeight() const { return defaultRowHeight_; }
  void setDefaultRowHeight(int height);
  // A column or row outside the grid has size 0; setting it does nothing.
  int colWidth(int col) const;
  void setColWidth(int col, int width);
  int rowHeight(int row) const;
  void setRowHeight(int row, int height);
  int gridLineWidth() const { return lineWidth_; }
  void setGridLineWidth(int width);

  // ---- Behaviour and look ----
  GridOptions options() const { return options_; }
  void setOptions(GridOptions options);
  bool hasOption(GridOption option) const { return (options_ & option) != 0; }
  void setOption(GridOption option, bool on);
  // With default drawing the grid fills each cell before onDrawCell (fixed
  // cells in the fixed colour, selected ones in the highlight colour, others in
  // the grid colour, with the canvas font colour to match) and draws the focus
  // rectangle after it. Grid lines are always the grid's.
  bool defaultDrawing() const { return defaultDrawing_; }
  void setDefaultDrawing(bool on);
  ScrollBars scrollBars() const { return scrollBars_; }
  void setScrollBars(ScrollBars bars);
  // A tab stop takes the focus by Tab and by click; otherwise only by click.
  bool tabStop() const { return tabStop_; }
  void setTabStop(bool on);
  // The grid's font; the canvas takes it at the start of every paint.
  const Font& gridFont() const { return font_; }
  void setGridFont(const Font& font);
  void setFontSize(int points);
  Color color() const { return color_; }
  void setColor(Color color);
  Color fixedColor() const { return fixedColor_; }
  void setFixedColor(Color color);
  // Tooltip of the grid.
  void setHint(const QString& hint);

  // ---- Scrolling ----
  // The first scrollable row and column on screen. Setting them clamps to the
  // rows and columns that exist (the last ones fill the view at most) and
  // fires onTopLeftChanged when the value changes.
  int topRow() const { return topRow_; }
  void setTopRow(int row);
  int leftCol() const { return leftCol_; }
  void setLeftCol(int col);
  // Scrollable rows (columns) from topRow (leftCol) that are wholly on screen.
  int visibleRowCount() const;
  int visibleColCount() const;
  // With goPixelHorzScroll: how many pixels the scrollable columns are moved
  // to the left (0 … what the widest view needs). Setting it clamps.
  int horzOffset() const { return horzOffset_; }
  void setHorzOffset(int pixels);

  // ---- Current cell and selection ----
  int col() const { return col_; }
  int row() const { return row_; }
  // Makes the cell current and scrolls it into view without asking
  // onSelectCell: for an owner that has already made the cell's item its
  // current one. Out of range it does nothing.
  void placeCurrent(int col, int row);
  // Scrolls the cell (outside the fixed cells) into view and makes it current
  // when onSelectCell agrees; nothing happens when it is already current or
  // out of range. Returns whether the current cell is now there.
  bool setCurrent(int col, int row);
  void setCol(int col) { setCurrent(col, row_); }
  void setRow(int row) { setCurrent(col_, row); }
  // The selected block: the current cell, or the block between it and the
  // range anchor; with goRowSelect all scrollable columns of those rows.
  GridRect selection() const;

  // ---- Geometry (viewport pixels) ----
  // The rectangle of a cell on screen (without its grid lines), empty when
  // the cell is not on screen. A cell cut off by the view's edge keeps its
  // whole rectangle.
  Rect cellRect(int col, int row) const;
  // The part of a cell's rectangle that shows: cut at the view's edges and,
  // for a scrollable cell, at the fixed cells. Empty when none of it shows.
  Rect visibleCellRect(int col, int row) const;
  // The cell under a point, each axis -1 when it points beyond the cells.
  GridCoord mouseCoord(int x, int y) const;
  void mouseToCell(int x, int y, int& col, int& row) const;
  int clientWidth() const;
  int clientHeight() const;

  // The drawing surface: bound to the painter while the grid paints; outside
  // painting it measures texts in its current font.
  Canvas& canvas() { return canvas_; }

  void invalidate();
  void invalidateCell(int col, int row);
  void repaintNow();

  // A mouse press at a point as a click there makes it (selection, then
  // onMouseDown), without moving the focus.
  void press(MouseButton button, ShiftState shift, int x, int y);

  // ---- Events ----
  std::function<void(int col, int row, const Rect& rect, CellState state)> onDrawCell;
  // A press; the second press of a double click does not come here again
  // (it would undo a toggle made by the first), it goes to onDblClick.
  std::function<void(MouseButton button, ShiftState shift, int x, int y)> onMouseDown;
  std::function<void(MouseButton button, ShiftState shift, int x, int y)> onDblClick;
  // The tooltip of a cell under the pointer; an empty text leaves the
  // grid's hint.
  std::function<QString(int col, int row)> onCellHint;
  std::function<void(MouseButton button, ShiftState shift, int x, int y)> onMouseUp;
  std::function<void(ShiftState shift, int x, int y)> onMouseMove;
  // Before the current cell moves to (col, row); clearing canSelect keeps it
  // where it is. A move by keys or by setCurrent has already scrolled the
  // cell into view (a click does not scroll).
  std::function<void(int col, int row, bool& canSelect)> onSelectCell;
  // Before the grid's own handling of a key; setting key to 0 swallows it.
  std::function<void(int& key, ShiftState shift)> onKeyDown;
  // The cp1251 character a key types, after onKeyDown (also when that
  // swallowed the key). While an owner takes typed characters, a blank typed
  // within the keyboard input interval (QApplication::keyboardInputInterval)
  // of the previous character typed into this grid continues the typing: it
  // comes here only, and onKeyDown and the grid's keys never see it.
  std::function<void(char& key)> onKeyPress;
  std::function<void()> onEnter;
  std::function<void()> onExit;
  std::function<void()> onTopLeftChanged;
  // While the user drags a border: the column (or row) whose size changed.
  std::function<void(bool column, int index)> onUserSized;

 protected:
  virtual void drawCell(int col, int row, const Rect& rect, CellState state);
  virtual bool selectCell(int col, int row);
  virtual void keyDown(int& key, ShiftState shift);
  virtual void keyPress(char& key);
  virtual void mouseDown(MouseButton button, ShiftState shift, int x, int y);
  virtual void mouseUp(MouseButton button, ShiftState shift, int x, int y);
  virtual void mouseMove(ShiftState shift, int x, int y);
  virtual void enter();
  virtual void exit();
  virtual void topLeftChanged();

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  struct Axis;
  Axis colAxis() const;
  Axis rowAxis() const;
  void handlePress(MouseButton button, ShiftState shift, int x, int y);
  bool moveCurrent(int col, int row, bool keepAnchor, bool show);
  void scrollIntoView(int col, int row);
  bool navigate(int key, ShiftState shift);
  void setTop(int row, bool clamp);
  void setLeft(int col, bool clamp);
  int maxHorzOffset() const;
  void countsChanged();
  void updateScrollBars();
  void paintCell(QPainter& painter, int col, int row, const Rect& rect, const Rect& clip);
  // Sizing by the mouse: the border under a point that the options let the
  // user drag, the cursor that shows it, and the drag itself.
  enum class Sizing { None, Col, Row };
  Sizing sizingAt(int x, int y, int& index) const;
  bool beginSizing(const QMouseEvent* event);
  void updateSizingCursor(int x, int y);

  int colCount_ = 5;
  int rowCount_ = 5;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  std::vector<int> colWidths_;   // one per column
  std::vector<int> rowHeights_;  // empty while every row has the default height
  int lineWidth_ = 1;
  GridOptions options_ = kDefaultGridOptions;
  bool defaultDrawing_ = true;
  ScrollBars scrollBars_ = ScrollBars::Both;
  bool tabStop_ = true;
  Font font_;
  Color color_ = clWindow;
  Color fixedColor_ = clBtnFace;
  Color lineColor_ = clSilver;
  Color fixedLineColor_ = clGray;

  int topRow_ = 1;
  int leftCol_ = 1;
  int horzOffset_ = 0;
  int col_ = 1;
  int row_ = 1;
  GridCoord anchor_{1, 1};
  struct LastPress {
    bool valid = false;
    Qt::MouseButton button = Qt::NoButton;
    GridCoord cell;
    quint64 time = 0;
  };
  LastPress lastPress_;  // the press that may begin a double click
  bool selecting_ = false;
  Sizing sizing_ = Sizing::None;  // a border is being dragged
  int sizingIndex_ = -1;          // the column or row it belongs to
  int sizingOrigin_ = 0;          // pointer position when the drag began
  int sizingStartSize_ = 0;

  Canvas canvas_;
  unsigned layoutGeneration_ = 0;  // bumped by every change of counts, sizes or scrolling
  bool painting_ = false;
  bool scrollBarsPending_ = false;
  bool syncingScrollBars_ = false;
  // When the last character went to onKeyPress (a monotonic clock's
  // milliseconds); -1 when a key that acts came after it.
  qint64 lastTyped_ = -1;
};
