#include "views/Page.h"

#include "narration/Marks.h"
#include "text/Html.h"
#include "views/PageData.h"
#include "views/PredictData.h"
#include "views/SourcePanel.h"
#include "views/Wording.h"

#include <vector>

namespace viewer {

namespace {

/// A list of items as a sentence shows it: the first few, and how many
/// more there are. Only the first few are kept, however many are added.
class Listing {
public:
  static constexpr std::size_t kShown = kListed;

  /// Adds an item; \p item is only asked for while fewer than kShown are
  /// kept.
  template <typename Item> void add(const Item &item) {
    if (total < kShown) {
      items.push_back(item());
    }
    ++total;
  }
  bool empty() const { return total == 0; }

  std::string text() const { return listText(items, total); }

private:
  std::vector<std::string> items;
  std::size_t total = 0;
};

class PageWriter {
public:
  PageWriter(std::ostream &page, const Model &shown, PageDataWriter &run,
             const StatementSteps &statementSteps, bool predicting)
      : out(page), model(shown), data(run), steps(statementSteps),
        predict(predicting), panel(shown),
        inView(run.summary().chartRows > rowsDrawnAtOnce()) {}

  void write(const std::string &title, const std::string &ending) {
    const PageSentences &words = pageSentences();
    const auto named = [&](std::string_view pattern, const std::string &as) {
      return fill(pattern, [&](std::string_view) { return as; });
    };
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
           "charset=\"utf-8\">\n"
        << "<title>" << named(words.title, escaped(title))
        << "</title>\n<style>" << kPageStyle
        << "</style>\n</head>\n<body>\n<h1>"
        << named(words.heading, "<code>" + escaped(title) + "</code>")
        << "</h1>\n";
    summary(ending);
    if (builtNoString(model)) {
      out << "<p class=\"key\">" << escaped(noStringText()) << "</p>\n";
    } else {
      key();
    }
    stepper();
    out << "<div class=\"panes\">\n";
    panel.write(out);
    chart();
    out << "</div>\n";
    out << "<table id=\"strings\">\n<tr>";
    for (const std::string_view column : words.columns) {
      out << "<th>" << escaped(column) << "</th>";
    }
    out << "</tr>\n</table>\n";
    data.write(out, model, [this](const Statement &statement) {
      return panel.idOf(statement);
    });
    writePredictData(out, steps, predict);
    out << "<script>" << kPageScript << "</script>\n</body>\n</html>\n";
  }

private:
  void summary(const std::string &ending) {
    const PageDataWriter::Summary &told = data.summary();
    const PageSentences &words = pageSentences();
    // Each sentence's slots: the values are HTML already.
    const auto sentence = [&](std::string_view pattern, const std::string &list,
                              const std::string &number) {
      return " " + fill(pattern, [&](std::string_view name) {
               return name == "list" ? list : number;
             });
    };
    out << "<p>" << escaped(summaryText(model, ending)) << ".";
    if (told.longestLived != 0) {
      out << sentence(words.longestLived, "",
                      "<b>" + numberName(told.longestLived) + "</b>");
    }
    Listing shortLived;
    for (std::size_t k = 0; k < told.shortLivedCount; ++k) {
      shortLived.add([&] { return numberName(told.shortLived[k]); });
    }
    if (!shortLived.empty()) {
      out << sentence(words.shortLived, shortLived.text(),
                      std::to_string(kShortLife));
    }
    Listing avoidable;
    for (std::size_t k = 0; k < told.avoidableCount; ++k) {
      avoidable.add([&] { return escaped(told.avoidable[k]); });
    }
    if (!avoidable.empty()) {
      out << sentence(words.avoidable, avoidable.text(), "");
    }
    if (inView) {
      out << sentence(words.drawnInView, "", std::to_string(told.chartRows));
    }
    out << "</p>\n";
  }

  /// The key: what each mark means; the script draws the marks.
  void key() {
    out << "<p class=\"key\">";
    for (const Mark mark : kMarks) {
      if (isMoveMark(mark) && model.counts.moves == 0) {
        continue;
      }
      out << "<span><svg class=\"key-mark\" data-mark=\"" << classOf(mark)
          << "\" width=\"30\" height=\"22\"></svg>" << escaped(meaningOf(mark))
          << "</span>";
    }
    out << "<span>" << escaped(pageSentences().click) << "</span></p>\n";
  }

  /// The buttons, and the panel that the script fills with the line shown.
  void stepper() {
    const PageSentences &words = pageSentences();
    out << "<p class=\"step\"><button id=\"previous\" type=\"button\">"
        << escaped(words.previous)
        << "</button> <button id=\"next\" type=\"button\">"
        << escaped(words.next) << "</button> " << escaped(words.stepping)
        << "</p>\n"
        << "<div id=\"now\"><p>" << escaped(words.firstStep) << "</p></div>\n";
  }

  /// The chart's frame: the script draws its rows, the labels in a panel
  /// that stays in view while the lifelines on its right scroll sideways.
  void chart() {
    out << "<div class=\"chart" << (inView ? " in-view" : "")
        << "\"><div class=\"spacer\"><div class=\"rows\">\n"
        << "<svg class=\"labels\" xmlns=\"http://www.w3.org/2000/svg\" "
           "width=\"0\" height=\"0\"></svg>\n"
        << "<svg class=\"lines\" xmlns=\"http://www.w3.org/2000/svg\" "
           "width=\"0\" height=\"0\"><defs><marker id=\"head\" "
           "viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"7\" "
           "markerHeight=\"7\" orient=\"auto-start-reverse\"><path d=\"M0 0 "
           "L10 5 L0 10 z\" fill=\"context-stroke\"/></marker></defs></svg>\n"
        << "</div></div></div>\n";
  }

  std::ostream &out;
  const Model &model;
  PageDataWriter &data;
  const StatementSteps &steps;
  const bool predict; ///< whether the page opens in predict mode
  const SourcePanel panel;
  /// Whether the script draws the chart the rows in view at a time, the
  /// run being too long to draw at once.
  const bool inView;
};

} // namespace

void Page::write(std::ostream &out, const Model &model,
                 const std::string &title, const std::string &ending) {
  data.finish(model);
  PageWriter(out, model, data, steps, predicting).write(title, ending);
}

} // namespace viewer
