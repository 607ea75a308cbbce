/*
 * Builds the console text of a log message: its own text, then the exception chain, then the
 * stored stack, with the category prefix put in front last. The stack part starts from a function
 * signature string, which CaptureStackTrace parses into a single frame and StackTraceText later
 * prints as Type:Method(parameters). The functions share no state, so all they need comes in as
 * arguments.
 */
#include "sdk/logging/ConsoleFormatting.h"

#include "engine/Errors.h"
#include "engine/TypeName.h"
#include "sdk/core/foundation/Exceptions.h"
#include "sdk/core/foundation/Format.h"
#include "sdk/core/foundation/ThreadInfo.h"

namespace Zephyr::Sdk::Logging {

engine::LogType ConsoleLevelOf(LogLevel level) {
  switch (level) {
    case LogLevel::Trace:
    case LogLevel::Info: return engine::LogType::Log;
    case LogLevel::Warning: return engine::LogType::Warning;
    case LogLevel::Error: return engine::LogType::Error;
  }
  throw engine::ArgumentOutOfRangeError("level");
}

std::string ExceptionText(const std::exception_ptr& exception) {
  if (!exception) return {};
  std::string text;
  // Bounded, in case of a cycle of causes.
  std::vector<std::exception_ptr> chain{exception};
  // Holds the exception and at most 15 causes; deeper ones are left out of the text.
  while (chain.size() < 16)
    if (auto inner = Foundation::InnerException(chain.back())) chain.push_back(inner);
    else break;
  // Runs from the deepest cause outwards: A caused by B gives "B: b", then "Rethrow as A: a" on
  // the next line.
  for (std::size_t i = chain.size(); i-- > 0;) {
    text += Foundation::ExceptionTypeName(chain[i]) + ": " + Foundation::ExceptionMessage(chain[i]);
    if (i > 0) text += "\nRethrow as ";
  }
  return text;
}

namespace {

std::string MethodCall(const StackFrame& f) {
  if (!f.HasMethod) return "<unknown method>";
  std::string params;
  for (const auto& p : f.ParameterTypes) params += p + ", ";
  // Cuts the ", " left after the last parameter.
  if (!params.empty()) params.resize(params.size() - 2);
  return Foundation::Format("{0}:{1}(", f.DeclaringType.empty() ? std::string("Unknown") : f.DeclaringType, f.Method) +
         params + ")";
}

// "void Zephyr::Sdk::X::Run(int, const std::string&)" -> Zephyr.Sdk.X, Run, [int, const string&]
StackFrame ParseFunction(std::string_view signature) {
  StackFrame f;
  // The parameter list is found from its closing parenthesis backwards, counting depth. In "void
  // A::F(void (*)(int))" the inner pairs cancel out and the match is the parenthesis after F.
  // Anything behind the list, such as a trailing const, is ignored.
  std::size_t close = signature.rfind(')');
  std::size_t open = std::string_view::npos;
  if (close != std::string_view::npos) {
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
      if (signature[i] == ')') ++depth;
      else if (signature[i] == '(' && --depth == 0) {
        open = i;
        break;
      }
    }
  }
  // Without a balanced list the whole text serves as the method name, so "Run" becomes
  // Unknown:Run().
  if (open == std::string_view::npos) {
    f.DeclaringType = "Unknown";
    f.Method = std::string(signature);
    return f;
  }
  std::string_view head = signature.substr(0, open);
  int depth = 0;
  std::size_t nameStart = 0;
  // The name begins after the last space outside template brackets: "std::map<int, int> A::F"
  // yields "A::F", as the space after the comma is at depth 1.
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '<') ++depth;
    else if (head[i] == '>') --depth;
    else if (head[i] == ' ' && depth == 0) nameStart = i + 1;
  }
  std::string_view qualified = head.substr(nameStart);
  std::size_t sep = std::string_view::npos;
  depth = 0;
  // Keeps the last "::" outside template brackets, so "A<B::C>::Run" splits into "A<B::C>" and
  // "Run". Writing i + 1 < size also avoids unsigned underflow on an empty name.
  for (std::size_t i = 0; i + 1 < qualified.size(); ++i) {
    if (qualified[i] == '<') ++depth;
    else if (qualified[i] == '>') --depth;
    else if (depth == 0 && qualified[i] == ':' && qualified[i + 1] == ':') sep = i;
  }
  if (sep == std::string_view::npos) {
    f.DeclaringType = "Unknown";
    f.Method = std::string(qualified);
  } else {
    std::string type(qualified.substr(0, sep));
    std::string dotted;
    // Also converts separators inside template arguments: "A<B::C>" becomes "A<B.C>".
    for (std::size_t i = 0; i < type.size(); ++i) {
      if (type[i] == ':' && i + 1 < type.size() && type[i + 1] == ':') {
        dotted += '.';
        ++i;
      } else {
        dotted += type[i];
      }
    }
    f.DeclaringType = dotted;
    f.Method = std::string(qualified.substr(sep + 2));
  }
  std::string_view params = signature.substr(open + 1, close - open - 1);
  depth = 0;
  std::size_t start = 0;
  // Runs one step past the end so that the last parameter is stored without a comma after it.
  // Commas inside brackets do not split, which keeps "std::map<int, int>" whole.
  for (std::size_t i = 0; i <= params.size(); ++i) {
    if (i < params.size() && (params[i] == '<' || params[i] == '(')) ++depth;
    else if (i < params.size() && (params[i] == '>' || params[i] == ')')) --depth;
    else if (i == params.size() || (params[i] == ',' && depth == 0)) {
      std::string_view p = params.substr(start, i - start);
      while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
      // An empty list "()" gives one empty piece, which is dropped here.
      if (!p.empty()) f.ParameterTypes.push_back(engine::StripNamespaces(p));
      start = i + 1;
    }
  }
  return f;
}

}  // namespace

std::string StackTraceText(const StackTrace& trace, bool hideLoggerFrames) {
  std::string out;
  std::size_t first = 0;
  if (hideLoggerFrames)
    while (first < trace.Frames.size() && trace.Frames[first].IsLoggerFrame) ++first;
  // Only leading logger frames are skipped; one further down is still printed, but without its
  // file.
  for (std::size_t i = first; i < trace.Frames.size(); ++i) {
    const StackFrame& f = trace.Frames[i];
    if (!out.empty()) out += '\n';
    out += MethodCall(f);
    if (!f.File.empty() && !f.IsLoggerFrame) {
      out += ' ';
      out += Foundation::Format("(at {0}:{1})", f.File, f.Line);
    }
  }
  return out;
}

std::shared_ptr<const StackTrace> CaptureStackTrace(const CallSite& where, bool fileInfo) {
  auto trace = std::make_shared<StackTrace>();
  const char* function = where.Function;
  if (function == nullptr || *function == '\0') {
    // The trace gets a frame even without a function name, printed as "<unknown method>".
    StackFrame unknown;
    unknown.HasMethod = false;
    trace->Frames.push_back(unknown);
  } else {
    StackFrame f = ParseFunction(function);
    if (fileInfo && where.File != nullptr && *where.File != '\0') {
      f.File = where.File;
      f.Line = static_cast<int>(where.Line);
    }
    trace->Frames.push_back(std::move(f));
  }
  return trace;
}

std::string ConsoleText(const LogMessage& message, bool currentStackUsable) {
  std::string text = message.Message();
  if (message.Exception()) {
    if (!text.empty()) text += '\n';
    text += ExceptionText(message.Exception());
  }
  // The stored stack is added only when the console cannot use the caller's current one, as on a
  // worker thread.
  if (!currentStackUsable && message.GetStackTrace()) {
    std::string stack = StackTraceText(*message.GetStackTrace(), true);
    if (!stack.empty()) text += "\n" + stack;
  }
  return text;
}

void WriteToConsole(const LogMessage& message, bool currentStackUsable, bool withCategoryPrefix) {
  // Comes first, so an invalid level throws before any text is built or written.
  engine::LogType type = ConsoleLevelOf(message.Level());
  std::string text = ConsoleText(message, currentStackUsable);
  if (withCategoryPrefix && !message.SourceCategories().empty())
    text = Foundation::Format("[{1}] {0}", text, message.SourceCategories().front());
  // A context object is handed over only on the main thread, where its liveness can be read.
  const engine::Instance* context = Foundation::ThreadInfo::IsMainThread() ? message.Context().TryGet() : nullptr;
  engine::Console::Write(type, text, context);
}

}  // namespace Zephyr::Sdk::Logging
