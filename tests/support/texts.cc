/*
 * Builds expected byte strings by writing the Russian wording in UTF-8 and passing it through one
 * iconv conversion, Cp1251, which throws when the text cannot be converted. Fixed wording is
 * converted, while patterns, texts and numbers are spliced in as they are. RuleLines alone hands
 * back UTF-8, which still has to go through Lines.
 */
#include "support/texts.h"

#include <iconv.h>

#include <stdexcept>

namespace fsm::testing {

std::string Cp1251(std::string_view utf8) {
  iconv_t convert = ::iconv_open("CP1251", "UTF-8");
  if (convert == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP1251 conversion");
  std::string in(utf8);
  // Windows-1251 uses one byte a character and UTF-8 at least one, so the input's size is always
  // enough: "Длина" is 10 bytes in and 5 out, and the resize below drops the 5 left over.
  std::string out(in.size(), '\0');
  char* from = in.data();
  std::size_t from_left = in.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  std::size_t done = ::iconv(convert, &from, &from_left, &to, &to_left);
  ::iconv_close(convert);
  // Checked only after the close, so that the descriptor is released on failure too.
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("text is not Windows-1251");
  out.resize(out.size() - to_left);
  return out;
}

std::string Lines(const std::vector<std::string>& utf8) {
  std::string bytes;
  for (const std::string& line : utf8) bytes += Cp1251(line) + "\r\n";
  return bytes;
}

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// P and T must already be in the report's bytes: they are not converted, so they may hold bytes
// that are not valid UTF-8.
std::string Heading(std::string_view P, std::string_view T) {
  static const std::string start = Cp1251("Ищем образец \"");
  static const std::string middle = Cp1251("\" (P) в тексте \"");
  static const std::string end = Cp1251("\" (T).\r\n");
  std::string heading = start;
  heading += P;
  heading += middle;
  heading += T;
  heading += end;
  return heading;
}

std::string TraceIntroduction() {
  return Lines({
      "Осуществим проход по тексту. В начале автомат находится в состоянии q = 0.",
      "Взяв следующий символ 'a' текста Т, автомат переходит в состояние f[q, 'a'].",
      "",
  });
}

const std::vector<std::string>& RuleLines() {
  static const std::vector<std::string> lines = {
      "переберем все символы 'a', встречающиеся в образце, и найдем максимальный",
      "суффикс строки P[0..m]a, который является префиксом P. Длину найденного префикса",
      "сохраним в ячейке f[m, 'a'] функции переходов.",
      "",
      "Полученная в результате функция переходов имеет вид:",
      "",
  };
  return lines;
}

std::string MatchTailBefore(long long m) {
  static const std::string state = Cp1251(", мы попали в состояние ");
  static const std::string position = Cp1251(", следовательно образец входит в текст с позиции ");
  return state + std::to_string(m) + position;
}

std::string MatchTail(long long m, long long start) { return MatchTailBefore(m) + std::to_string(start) + "."; }

std::string ByteZeroLineStart() {
  const unsigned char bytes[24] = {0x54, 0x5B, 0x32, 0x5D, 0x20, 0x3D, 0x20, 0x27, 0x00, 0x27, 0x2C, 0x20,
                                   0x66, 0x5B, 0x31, 0x2C, 0x20, 0x27, 0x00, 0x27, 0x5D, 0x20, 0x3D, 0x20};
  // The length is passed because the zero bytes at offsets 8 and 18 would otherwise end the string
  // early.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace fsm::testing
