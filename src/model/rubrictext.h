// Rubric and sub-rubric texts with their inline markup: a tag of three
// characters beginning "<B" makes the word after it bold, "<I" italic. The
// grids draw a text token by token; a tooltip shows it without its tags.
#pragma once

#include <string>
#include <string_view>

class Rubric;

struct TextToken {
  std::string text;
  int style = 0;  // 0 regular, 1 italic, 2 bold
  bool operator==(const TextToken&) const = default;
};

// Cuts the next token from the front of rest: a run of n blanks gives n + 1
// blanks; otherwise a word up to, not including, the next ",", ";", blank or
// bold/italic tag glued to it.
// A word beginning with "<" loses its first three characters and takes the
// style of its second one ("B" bold, "I" italic, anything else regular).
TextToken nextTextToken(std::string_view& rest);

// A concomitant or modality rubric whose text holds one of the heading words
// ("ВРЕМЯ", "УЛУЧШ", "УХУДШ", "МОДАЛЬНОСТ", "СОПУТС"): the rubric grids draw
// it red and set in by three blanks.
bool isHeadingRubric(const Rubric* rubric);

// The text as a tooltip shows it: its tags left out, cut after a few
// thousand characters.
std::string plainRubricText(std::string_view text);
