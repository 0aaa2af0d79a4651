/* BAUDLIFT.EXE: one segment shared by code, data, BSS and stack, as small
   as they are. DOS gives the program the image and the BSS with the stack
   above them, nothing more. */
ENTRY(_start)
STACK_SIZE = 0x800;  /* the program's deepest calls take well under half */
SECTIONS
{
  . = 0x100;
  .text : { KEEP(*(.startup)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  __image_end = .;
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
  __stack_top = ALIGN(__bss_end, 4) + STACK_SIZE;
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
ASSERT(SIZEOF(.init_array) == 0, "no static constructors: DOS start-up does not run them")
ASSERT(ExeLayout == 0x100, "the EXE layout block must open the image, where make_mz reads it")
ASSERT(__image_end - 0x100 + ALIGN(__stack_top - __image_end, 16) <= 48 * 1024,
       "load image and minimum allocation must stay within 48 KiB")
