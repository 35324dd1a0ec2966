/*
 * Holds the interpreter's texts as compile-time views over string literals, so they need no
 * allocation and stay valid for the whole run. Commands write a text directly when they detect the
 * condition themselves, and go through message_for when all they have is an ErrorCode.
 */
#pragma once
// What the built-in command interpreter says, in the words of DOS: each text
// once, for every command that says it.
#include <string_view>

#include "platform/error_code.h"

namespace dos_message {
// Also the answer of the editor command when no editor is found or the one chosen does not start.
inline constexpr std::string_view bad_command = "Commande ou nom de fichier incorrect";
inline constexpr std::string_view bad_syntax = "Syntaxe de la commande incorrecte";
inline constexpr std::string_view bad_file_name = "Nom de fichier incorrect";
// message_for does not return this one: ErrorCode::file_not_found is answered with invalid_path.
inline constexpr std::string_view file_not_found = "Fichier introuvable";
inline constexpr std::string_view invalid_path = "Chemin d'accès non valide";
inline constexpr std::string_view drive_not_ready = "Lecteur non prêt";
inline constexpr std::string_view access_denied = "Accès refusé";
inline constexpr std::string_view disk_full = "Espace disque insuffisant";
inline constexpr std::string_view device_not_found = "Périphérique introuvable";
inline constexpr std::string_view write_fault = "Erreur d'écriture sur le périphérique";
// The fallback of message_for for codes that have no text of their own.
inline constexpr std::string_view file_access_error = "Erreur d'accès au fichier";
inline constexpr std::string_view copied_onto_itself = "Le fichier ne peut pas être copié sur lui-même";
inline constexpr std::string_view no_printer = "Imprimante non disponible (commande lp introuvable)";
inline constexpr std::string_view no_default_printer = "Imprimante non disponible (pas d'imprimante par défaut)";
// The count is part of the text, so this line fits exactly one copied file.
inline constexpr std::string_view one_file_copied = "        1 fichier(s) copié(s)";
inline constexpr std::string_view no_file_copied = "        0 fichier(s) copié(s)";
inline constexpr std::string_view copy_interrupted = "^C  Copie interrompue";
inline constexpr std::string_view press_a_key = "Appuyez sur une touche pour continuer...";
}  // namespace dos_message

// The interpreter's words for a file operation that failed with code.
std::string_view message_for(ErrorCode code);
