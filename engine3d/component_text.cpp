// The text form of the component stream (component_tree.h).

#include "engine3d/component_tree.h"

#include <QChar>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace component_text_unit {

// Hex digits wrap after 32 bytes, so a full line holds 64 digits. ParseBinary skips blanks between
// digits, so another width changes the layout but not the bytes read back.
constexpr int kHexBytesPerLine = 32;

// The test below 128 is needed because isLetter alone also accepts letters such as é.
bool IsIdentStart(QChar c) { return c.unicode() < 128 && (c.isLetter() || c == u'_'); }
// The dot belongs to the word, so a path such as Font.Size is read as one identifier.
bool IsIdentPart(QChar c) { return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'.'); }

QString Indent(int level) { return QString(level * 2, u' '); }

// Tries 1 to 9 significant digits and keeps the first text that strtof turns back into the same
// float. 0.1 stops at one digit as "0.1s"; 1.5 fails with "2" and stops at "1.5s". Nine digits are
// enough for any finite float, so the loop ends with an exact text.
QString SingleText(float v) {
  // The explicit plus matters: ParseValue sends a leading sign to ParseNumber, while a bare inf or
  // nan would be read as an identifier.
  if (!std::isfinite(v)) return QString::fromLatin1(v < 0 ? "-inf" : std::isnan(v) ? "+nan" : "+inf") + u's';
  char buffer[64];
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(v));
    if (std::strtof(buffer, nullptr) == v) break;
  }
  return QString::fromLatin1(buffer) + u's';
}

// Works as SingleText does, with up to 21 digits for the wider mantissa and no suffix. 100 becomes
// "1e+02" after one digit, and 1 becomes "1.0", because a plain "1" would come back as an integer.
QString ExtendedText(long double v) {
  if (!std::isfinite(v)) return QString::fromLatin1(v < 0 ? "-inf" : std::isnan(v) ? "+nan" : "+inf");
  char buffer[80];
  for (int precision = 1; precision <= 21; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*Lg", precision, v);
    if (std::strtold(buffer, nullptr) == v) break;
  }
  QString text = QString::fromLatin1(buffer);
  // A point or an exponent tells an extended from an integer.
  if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
  return text;
}

// Switches between quoted runs and #codes, closing the quote before a code and reopening it after.
// The text It's, a tab and x gives 'It''s'#9'x'. Codes are UTF-16 units, so a character above
// U+FFFF is written as two, for example #55357#56832.
QString StringText(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("''");
  QString out;
  bool quoted = false;
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    if (unit >= 32 && unit < 127) {
      if (!quoted) out += u'\'';
      quoted = true;
      out += c;
      if (c == u'\'') out += c;
    } else {
      if (quoted) out += u'\'';
      quoted = false;
      out += u'#' + QString::number(unit);
    }
  }
  if (quoted) out += u'\'';
  return out;
}

// Declared ahead because collection items hold properties, so this function and AppendValue call
// each other.
void AppendProperties(QString& out, const std::vector<TStreamProperty>& properties, int level);

// Appends the value without a trailing newline, which AppendProperties or the enclosing list adds.
// The level is that of the line the value starts on; nested lines are indented from there.
void AppendValue(QString& out, const TStreamValue& value, int level) {
  switch (value.Type) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
      out += QString::number(value.Integer);
      break;
    case vaExtended:
      out += ExtendedText(value.Extended);
      break;
    case vaSingle:
      out += SingleText(value.Single);
      break;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
      out += StringText(value.Text);
      break;
    case vaIdent:
      out += value.Text;
      break;
    case vaFalse:
      out += QStringLiteral("False");
      break;
    case vaTrue:
      out += QStringLiteral("True");
      break;
    case vaNil:
      out += QStringLiteral("nil");
      break;
    case vaSet:
      out += u'[' + value.Names.join(QStringLiteral(", ")) + u']';
      break;
    case vaBinary: {
      out += u'{';
      const QByteArray hex = value.Bytes.toHex().toUpper();
      // The step counts digits, two per byte. Empty data skips the loop and gives {}.
      for (qsizetype at = 0; at < hex.size(); at += kHexBytesPerLine * 2)
        out += u'\n' + Indent(level + 1) + QString::fromLatin1(hex.mid(at, kHexBytesPerLine * 2));
      out += u'}';
      break;
    }
    case vaCollection:
      out += u'<';
      for (const auto& item : value.Items) {
        out += u'\n' + Indent(level + 1) + QStringLiteral("item\n");
        // Each property ends its own line, so the closing "end" needs no newline before it, even
        // for an item without properties.
        AppendProperties(out, item, level + 2);
        out += Indent(level + 1) + QStringLiteral("end");
      }
      out += u'>';
      break;
    case vaList:
      out += u'(';
      for (const TStreamValue& item : value.List) {
        out += u'\n' + Indent(level + 1);
        AppendValue(out, item, level + 1);
      }
      out += u')';
      break;
    default:
      break;
  }
}

void AppendProperties(QString& out, const std::vector<TStreamProperty>& properties, int level) {
  for (const TStreamProperty& property : properties) {
    out += Indent(level) + property.Name + QStringLiteral(" = ");
    AppendValue(out, property.Value, level);
    out += u'\n';
  }
}

// Writes properties before children, the order of the binary form, and recurses one level deeper
// for each child.
void AppendObject(QString& out, const TStreamObject& object, int level) {
  out += Indent(level) + QStringLiteral("object ");
  out += object.Name.isEmpty() ? object.ClassName : object.Name + QStringLiteral(": ") + object.ClassName;
  out += u'\n';
  AppendProperties(out, object.Properties, level + 1);
  for (const TStreamObject& child : object.Children) AppendObject(out, child, level + 1);
  out += Indent(level) + QStringLiteral("end\n");
}

// ---- Parsing ---------------------------------------------------------------------------

class TTextParser {
public:
  explicit TTextParser(const QString& text) : text_(text) {}

  // Parses one object and then insists that nothing but blanks is left, so a stray second object
  // is an error rather than being dropped.
  TStreamObject ParseRoot() {
    TStreamObject object = ParseObject(0);
    SkipBlanks();
    if (at_ < text_.size()) Fail("text after the last end");
    return object;
  }

private:
  [[noreturn]] void Fail(const QString& what) const {
    throw EReadError(QStringLiteral("Line %1: %2").arg(line_).arg(what).toStdString());
  }

  // The one place that counts lines. This suffices because the tokens read elsewhere cannot
  // contain a newline: ParseString refuses one inside quotes.
  void SkipBlanks() {
    while (at_ < text_.size() && text_[at_].isSpace()) {
      if (text_[at_] == u'\n') ++line_;
      ++at_;
    }
  }
  // Moves past blanks first, so afterwards at_ stands on the returned character and callers may
  // step over it with ++at_. At the end of the text it returns a null character, which matches no
  // expected symbol and makes the loops below fail instead of running on.
  QChar Peek() {
    SkipBlanks();
    return at_ < text_.size() ? text_[at_] : QChar();
  }
  void Expect(QChar symbol) {
    if (Peek() != symbol) Fail(QStringLiteral("'%1' expected").arg(symbol));
    ++at_;
  }
  QString Ident() {
    if (!IsIdentStart(Peek())) Fail(QStringLiteral("identifier expected"));
    const qsizetype start = at_;
    while (at_ < text_.size() && IsIdentPart(text_[at_])) ++at_;
    return text_.mid(start, at_ - start);
  }
  // Looks ahead without consuming the word; callers take it with Ident. The whole word is
  // compared, ignoring case, so EndColor does not count as "end".
  bool NextIsWord(const char* word) {
    if (!IsIdentStart(Peek())) return false;
    qsizetype end = at_;
    while (end < text_.size() && IsIdentPart(text_[end])) ++end;
    return text_.mid(at_, end - at_).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }

  // The root has depth 0 and each child one more. The check comes before the recursion, so hostile
  // or damaged nesting ends in an error and not in an exhausted stack.
  TStreamObject ParseObject(int depth) {
    if (depth > 256) Fail(QStringLiteral("objects nested too deeply"));
    if (!NextIsWord("object")) Fail(QStringLiteral("'object' expected"));
    Ident();
    TStreamObject object;
    const QString first = Ident();
    // With a colon the first word was the instance name; without one it was the class, and Name
    // stays empty.
    if (Peek() == u':') {
      ++at_;
      object.Name = first;
      object.ClassName = Ident();
    } else {
      object.ClassName = first;
    }
    for (;;) {
      if (NextIsWord("end")) {
        Ident();
        return object;
      }
      if (NextIsWord("object")) {
        object.Children.push_back(ParseObject(depth + 1));
        continue;
      }
      // Whatever is neither "end" nor "object" must be a property. At the end of the text Ident
      // fails in here, which is what stops the loop when an "end" is absent.
      object.Properties.push_back(ParseProperty(depth));
    }
  }

  // Passes on the depth of the owner, so objects, collections and lists nested in each other share
  // one count.
  TStreamProperty ParseProperty(int depth) {
    TStreamProperty property;
    property.Name = Ident();
    Expect(u'=');
    property.Value = ParseValue(depth);
    return property;
  }

  // The first character selects the form. Words are tried last: True, False and nil ignore case,
  // and other words become identifiers.
  TStreamValue ParseValue(int depth) {
    const QChar c = Peek();
    if (c.isNull()) Fail(QStringLiteral("value expected"));
    if (c.isDigit() || c == u'-' || c == u'+' || c == u'.') return ParseNumber();
    if (c == u'\'' || c == u'#') return TStreamValue::OfString(ParseString());
    if (c == u'[') return ParseSet();
    if (c == u'{') return ParseBinary();
    if (c == u'<') return ParseCollection(depth);
    if (c == u'(') return ParseList(depth);
    const QString word = Ident();
    if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return TStreamValue::OfBoolean(true);
    if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return TStreamValue::OfBoolean(false);
    if (word.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0) return TStreamValue::OfNil();
    return TStreamValue::OfIdent(word);
  }

  // Expects at_ on the first character, as ParseValue leaves it. Collects the whole token, then
  // decides by its spelling: 5s is a single, 5.0 an extended, 5 an integer.
  TStreamValue ParseNumber() {
    const qsizetype start = at_;
    if (text_[at_] == u'-' || text_[at_] == u'+') ++at_;
    while (at_ < text_.size()) {
      const QChar c = text_[at_];
      // Keeps the sign of an exponent in the token; without this 1e+20 would be cut off after the
      // e.
      const bool exponentSign = (c == u'+' || c == u'-') && (text_[at_ - 1] == u'e' || text_[at_ - 1] == u'E');
      if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'.')) && !exponentSign) break;
      ++at_;
    }
    QByteArray token = text_.mid(start, at_ - start).toLatin1();
    char* end = nullptr;
    // The suffix is tested before the floating forms, since 1.5s also contains a point.
    if (token.endsWith('s') || token.endsWith('S')) {
      token.chop(1);
      const float v = std::strtof(token.constData(), &end);
      // strtof stops at the first character it cannot use, so anything left over means a malformed
      // number.
      if (token.isEmpty() || *end != '\0') Fail(QStringLiteral("number expected"));
      return TStreamValue::OfSingle(v);
    }
    const bool floating = token.contains('.') || token.contains('e') || token.contains('E') ||
                          token.toLower().contains("inf") || token.toLower().contains("nan");
    if (floating) {
      const long double v = std::strtold(token.constData(), &end);
      if (*end != '\0') Fail(QStringLiteral("number expected"));
      return TStreamValue::OfExtended(v);
    }
    const long long v = std::strtoll(token.constData(), &end, 10);
    if (*end != '\0' || token.isEmpty()) Fail(QStringLiteral("number expected"));
    // strtoll saturates on overflow, so numbers too long even for 64 bits are caught here as well.
    // OfInteger then picks the narrowest tag.
    if (v < INT32_MIN || v > INT32_MAX) Fail(QStringLiteral("integer out of range"));
    return TStreamValue::OfInteger(static_cast<int32_t>(v));
  }

  // Joins adjacent quoted runs and #codes into one text. A blank ends the string, so in a list 'a'
  // 'b' is two values while 'a'#9'b' is one.
  QString ParseString() {
    QString text;
    for (;;) {
      const QChar c = Peek();
      if (c == u'\'') {
        ++at_;
        for (;;) {
          if (at_ >= text_.size() || text_[at_] == u'\n') Fail(QStringLiteral("unterminated string"));
          if (text_[at_] == u'\'') {
            // Two quotes in a row stand for one quote in the text; a single one closes the run.
            if (at_ + 1 < text_.size() && text_[at_ + 1] == u'\'') {
              text += u'\'';
              at_ += 2;
              continue;
            }
            ++at_;
            break;
          }
          text += text_[at_++];
        }
      } else if (c == u'#') {
        ++at_;
        const qsizetype start = at_;
        while (at_ < text_.size() && text_[at_].isDigit()) ++at_;
        bool ok = false;
        // toUInt reports failure for a # without digits. The upper limit keeps the code within one
        // UTF-16 unit.
        const uint code = text_.mid(start, at_ - start).toUInt(&ok);
        if (!ok || code > 0xFFFF) Fail(QStringLiteral("character code expected"));
        text += QChar(static_cast<char16_t>(code));
      } else {
        return text;
      }
      // Pieces of one string follow each other without blanks.
      if (at_ >= text_.size() || (text_[at_] != u'\'' && text_[at_] != u'#')) return text;
    }
  }

  TStreamValue ParseSet() {
    Expect(u'[');
    QStringList names;
    // Allows the empty set []. After a comma a name is required, so [a,] is refused.
    if (Peek() != u']') {
      names << Ident();
      while (Peek() == u',') {
        ++at_;
        names << Ident();
      }
    }
    Expect(u']');
    return TStreamValue::OfSet(names);
  }

  TStreamValue ParseBinary() {
    Expect(u'{');
    QByteArray hex;
    for (;;) {
      const QChar c = Peek();
      if (c == u'}') break;
      // The null character Peek gives at the end of the text is no hex digit either, so an
      // unclosed brace fails here.
      if (!isxdigit(c.toLatin1()) || c.unicode() > 127) Fail(QStringLiteral("hexadecimal digit expected"));
      hex += c.toLatin1();
      ++at_;
    }
    ++at_;
    // Two digits make a byte, so an odd count would leave half of one.
    if (hex.size() % 2 != 0) Fail(QStringLiteral("odd number of hexadecimal digits"));
    return TStreamValue::OfBinary(QByteArray::fromHex(hex));
  }

  TStreamValue ParseCollection(int depth) {
    if (depth > 256) Fail(QStringLiteral("values nested too deeply"));
    Expect(u'<');
    TStreamValue value;
    value.Type = vaCollection;
    // An unclosed collection ends in the 'item' error, because at the end of the text Peek matches
    // neither the bracket nor a word.
    while (Peek() != u'>') {
      if (!NextIsWord("item")) Fail(QStringLiteral("'item' expected"));
      Ident();
      std::vector<TStreamProperty> item;
      while (!NextIsWord("end")) item.push_back(ParseProperty(depth + 1));
      Ident();
      value.Items.push_back(std::move(item));
    }
    ++at_;
    return value;
  }

  // Values follow each other with no separator but blanks. Each is parsed one level deeper, which
  // brings nested lists to the depth limit.
  TStreamValue ParseList(int depth) {
    if (depth > 256) Fail(QStringLiteral("values nested too deeply"));
    Expect(u'(');
    TStreamValue value;
    value.Type = vaList;
    while (Peek() != u')') value.List.push_back(ParseValue(depth + 1));
    ++at_;
    return value;
  }

  // A reference, not a copy: the text must outlive the parser. TextToStreamObject uses the parser
  // within a single expression.
  const QString& text_;
  qsizetype at_ = 0;
  int line_ = 1;
};

}  // namespace component_text_unit

bool IsTextIdentifier(const QString& name) {
  return !name.isEmpty() && component_text_unit::IsIdentStart(name[0]) &&
         std::all_of(name.begin(), name.end(), component_text_unit::IsIdentPart);
}

QString StreamObjectToText(const TStreamObject& Object) {
  QString out;
  component_text_unit::AppendObject(out, Object, 0);
  return out;
}

TStreamObject TextToStreamObject(const QString& Text) { return component_text_unit::TTextParser(Text).ParseRoot(); }

// The whole object is read and turned into text before the first write, so a damaged input raises
// with the output untouched.
void ObjectBinaryToText(TStream& Input, TStream& Output) {
  const QByteArray text = StreamObjectToText(ReadComponentStream(Input)).toUtf8();
  Output.WriteBuffer(text.constData(), text.size());
}

// Takes everything from the current position to the end of the input as the text. Parsing finishes
// before WriteComponentStream starts, so a syntax error writes nothing.
void ObjectTextToBinary(TStream& Input, TStream& Output) {
  const int64_t size = Input.Size() - Input.Position();
  QByteArray bytes(static_cast<qsizetype>(std::max<int64_t>(size, 0)), '\0');
  Input.ReadBuffer(bytes.data(), bytes.size());
  WriteComponentStream(Output, TextToStreamObject(QString::fromUtf8(bytes)));
}
