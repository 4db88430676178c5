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

// bytes[0] to bytes[length - 1] as a JSON string, each byte escaped where
// JSON requires.
void put_json_string(line_writer& w, const unsigned char* bytes, int length) {
  put_char(w, '"');
  for (int i = 0; i < length; ++i) put_json_byte(w, bytes[i]);
  put_char(w, '"');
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

void put_hypervisor(line_writer& w, cpuid_reader cpuid) {
  unsigned char signature[hypervisor_signature_size] = {};
  if (!read_hypervisor_signature(cpuid, signature)) {
    put_text(w, "null");
    return;
  }
  // The NULs that pad a short signature ("KVMKVMKVM\0\0\0") are no part of
  // its name; any other byte is, escaped where JSON requires.
  int length = hypervisor_signature_size;
  while (length > 0 && signature[length - 1] == 0) --length;
  put_json_string(w, signature, length);
}

// The level's psABI name, by find_level's number.
void put_level(line_writer& w, int level) {
  constexpr char names[][12] = {"null", "\"x86-64\"", "\"x86-64-v2\"", "\"x86-64-v3\"",
                                "\"x86-64-v4\""};
  put_text(w, level >= 1 && level <= 4 ? names[level] : names[0]);
}

// Leaf 0's twelve characters, EBX EDX ECX in that order ("GenuineIntel").
void put_vendor(line_writer& w, cpuid_reader cpuid) {
  const cpuid_regs basic_limit = cpuid(leaf_basic_limit, 0);
  unsigned char vendor[vendor_size];
  put_register_bytes(vendor, basic_limit.ebx);
  put_register_bytes(vendor + 4, basic_limit.edx);
  put_register_bytes(vendor + 8, basic_limit.ecx);
  put_json_string(w, vendor, vendor_size);
}

// The brand string of leaves 0x80000002 to 0x80000004, without its NULs
// and the spaces around it (Intel pads it in front, AMD behind); null where
// the extended limit does not reach the last of those leaves.
void put_brand(line_writer& w, cpuid_reader cpuid) {
  if (cpuid(leaf_extended_range_limit, 0).eax < leaf_brand_last) {
    put_text(w, "null");
    return;
  }
  unsigned char brand[brand_size];
  int length = 0;
  for (uint32_t leaf = leaf_brand_first; leaf <= leaf_brand_last; ++leaf) {
    const cpuid_regs part = cpuid(leaf, 0);
    unsigned char bytes[16];
    put_register_bytes(bytes, part.eax);
    put_register_bytes(bytes + 4, part.ebx);
    put_register_bytes(bytes + 8, part.ecx);
    put_register_bytes(bytes + 12, part.edx);
    for (unsigned char byte : bytes) {
      if (byte != 0) brand[length++] = byte;
    }
  }
  int first = 0;
  while (first < length && brand[first] == ' ') ++first;
  while (length > first && brand[length - 1] == ' ') --length;
  put_json_string(w, brand + first, length - first);
}

void put_cause(line_writer& w, false_cause cause) {
  switch (cause) {
    case false_cause::none:
      put_text(w, "null");
      return;
    case false_cause::os:
      put_text(w, "\"os\"");
      return;
    case false_cause::hypervisor:
      put_text(w, "\"hypervisor\"");
      return;
    case false_cause::processor:
      put_text(w, "\"processor\"");
      return;
  }
  put_text(w, "null");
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
    put_text(w, requirements[i].name);
    put_char(w, '"');
    separator = ",\"";
  }
  put_text(w, "],\"hypervisor\":");
  put_hypervisor(w, cpuid);
  put_text(w, ",\"level\":");
  put_level(w, find_level(cpuid, xcr0));
  put_text(w, ",\"vendor\":");
  put_vendor(w, cpuid);
  put_text(w, ",\"brand\":");
  put_brand(w, cpuid);
  put_text(w, ",\"cause\":");
  put_cause(w, find_false_cause(cpuid, xcr0));
  put_char(w, '}');
  return w.length;
}

}  // namespace avx2check::detail
