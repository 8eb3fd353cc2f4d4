/*
 * Translates key codes to text and back through one constant table. Both directions scan it from
 * the start and stop at the first match, so neither keeps state and both can be called from any
 * thread. A key added to the enum stays unknown in both directions until it gets a row here.
 */
#include "engine/base/KeyCode.h"

namespace engine {

namespace {

struct NamedKey {
  KeyCode code;
  const char* name;
};

// Each code and each name occurs once, which is what makes the two look-ups exact inverses. A
// duplicate name would make keyFromName return only the earlier row's code. Unknown has no row;
// the fallbacks of the two functions cover it.
constexpr NamedKey kNames[] = {
    {KeyCode::Back, "back"},     {KeyCode::Menu, "menu"},         {KeyCode::Enter, "enter"},
    {KeyCode::Space, "space"},   {KeyCode::Tab, "tab"},           {KeyCode::Backspace, "backspace"},
    {KeyCode::Delete, "delete"}, {KeyCode::Left, "left"},         {KeyCode::Right, "right"},
    {KeyCode::Up, "up"},         {KeyCode::Down, "down"},         {KeyCode::Home, "home"},
    {KeyCode::End, "end"},       {KeyCode::PageUp, "pageup"},     {KeyCode::PageDown, "pagedown"},
    {KeyCode::Shift, "shift"},   {KeyCode::Ctrl, "ctrl"},         {KeyCode::Alt, "alt"},
    {KeyCode::F1, "f1"},         {KeyCode::F2, "f2"},             {KeyCode::F3, "f3"},
    {KeyCode::F4, "f4"},         {KeyCode::F5, "f5"},             {KeyCode::F6, "f6"},
    {KeyCode::F7, "f7"},         {KeyCode::F8, "f8"},             {KeyCode::F9, "f9"},
    {KeyCode::F10, "f10"},       {KeyCode::F11, "f11"},           {KeyCode::F12, "f12"},
    {KeyCode::Num0, "0"},        {KeyCode::Num1, "1"},            {KeyCode::Num2, "2"},
    {KeyCode::Num3, "3"},        {KeyCode::Num4, "4"},            {KeyCode::Num5, "5"},
    {KeyCode::Num6, "6"},        {KeyCode::Num7, "7"},            {KeyCode::Num8, "8"},
    {KeyCode::Num9, "9"},        {KeyCode::A, "a"},               {KeyCode::B, "b"},
    {KeyCode::C, "c"},           {KeyCode::D, "d"},               {KeyCode::E, "e"},
    {KeyCode::F, "f"},           {KeyCode::G, "g"},               {KeyCode::H, "h"},
    {KeyCode::I, "i"},           {KeyCode::J, "j"},               {KeyCode::K, "k"},
    {KeyCode::L, "l"},           {KeyCode::M, "m"},               {KeyCode::N, "n"},
    {KeyCode::O, "o"},           {KeyCode::P, "p"},               {KeyCode::Q, "q"},
    {KeyCode::R, "r"},           {KeyCode::S, "s"},               {KeyCode::T, "t"},
    {KeyCode::U, "u"},           {KeyCode::V, "v"},               {KeyCode::W, "w"},
    {KeyCode::X, "x"},           {KeyCode::Y, "y"},               {KeyCode::Z, "z"},
};

}  // namespace

// The result points at a string literal, so it stays valid for the whole run and must not be
// freed.
const char* keyName(KeyCode code) {
  for (const NamedKey& k : kNames)
    if (k.code == code) return k.name;
  return "unknown";
}

// Matches the whole text and its case: "f5" gives F5, while "F5" and the empty string give
// Unknown.
KeyCode keyFromName(const std::string& name) {
  for (const NamedKey& k : kNames)
    if (name == k.name) return k.code;
  return KeyCode::Unknown;
}

}  // namespace engine
