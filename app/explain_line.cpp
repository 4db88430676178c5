#include "explain_line.hpp"

namespace avx2check::detail {

namespace {

// A line under construction; every write stays inside it.
struct line_writer {
  char* out;
  size_t length;
  size_t capacity;
};

void put_char(line_writer& w, char c) {
  if (w.length + 1 >= w.capacity) return;  // no room: the size above makes this never happen
  w.out[w.length++] = c;
  w.out[w.length] = '\0';
}

void put_text(line_writer& w, const char* text) {
  for (; *text != '\0'; ++text) put_char(w, *text);
}

constexpr char hex_digits[] = "0123456789abcdef";

// One byte of the signature inside a JSON string: printable ASCII as it is,
// the quote and the backslash escaped, every other byte (control bytes, DEL,
// and bytes above 0x7F, which are no UTF-8 on their own) as \u00XX, the
// character of the same number.
void put_json_byte(line_writer& w, unsigned char byte) {
  if (byte == '"' || byte == '\\') {
    put_char(w, '\\');
    put_char(w, static_cast<char>(byte));
    return;
  }
  if (byte >= 0x20 && byte < 0x7F) {
    put_char(w, static_cast<char>(byte));
    return;
  }
  put_text(w, "\\u00");
  put_char(w, hex_digits[byte >> 4]);
  put_char(w, hex_digits[byte & 0xF]);
}

void put_register_bytes(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The hypervisor's signature, EBX ECX EDX of leaf 0x40000000 as bytes in
// order, when leaf 1 says one is there; false when there is none (or no leaf
// 1 to say so).
bool read_hypervisor_signature(cpuid_reader cpuid,
                               unsigned char (&signature)[hypervisor_signature_size]) {
  const cpuid_regs basic_limit = cpuid(leaf_basic_limit, 0);
  if (static_cast<int32_t>(basic_limit.eax) < static_cast<int32_t>(leaf_features)) {
    return false;  // no leaf 1, so no hypervisor bit to read
  }
  const cpuid_regs features = cpuid(leaf_features, 0);
  if ((features.ecx & leaf1_ecx_hypervisor) != leaf1_ecx_hypervisor) {
    return false;  // no hypervisor says it is there; its leaf is not asked
  }
  const cpuid_regs hypervisor = cpuid(leaf_hypervisor, 0);
  put_register_bytes(signature, hypervisor.ebx);
  put_register_bytes(signature + 4, hypervisor.ecx);
  put_register_bytes(signature + 8, hypervisor.edx);
  return true;
}

}  // namespace

size_t write_explanation(cpuid_reader cpuid, xcr0_reader xcr0, char (&line)[explanation_size]) {
  line_writer w{line, 0, explanation_size};
  line[0] = '\0';

  put_text(w, decide_avx2_compatible(cpuid, xcr0) ? "{\"avx2_compatible\":true,\"missing\":["
                                                  : "{\"avx2_compatible\":false,\"missing\":[");
  const uint32_t missing = find_missing(cpuid, xcr0);
  const char* separator = "\"";
  for (int i = 0; i < requirement_count; ++i) {
    if ((missing & (1u << i)) == 0) continue;
    put_text(w, separator);
    put_text(w, requirement_names[i]);
    put_char(w, '"');
    separator = ",\"";
  }
  put_text(w, "],\"hypervisor\":");

  unsigned char signature[hypervisor_signature_size] = {};
  if (!read_hypervisor_signature(cpuid, signature)) {
    put_text(w, "null}");
    return w.length;
  }
  // The NULs that pad a short signature ("KVMKVMKVM\0\0\0") are no part of
  // its name; any other byte is, escaped where JSON requires.
  int length = hypervisor_signature_size;
  while (length > 0 && signature[length - 1] == 0) --length;
  put_char(w, '"');
  for (int i = 0; i < length; ++i) put_json_byte(w, signature[i]);
  put_text(w, "\"}");
  return w.length;
}

}  // namespace avx2check::detail
