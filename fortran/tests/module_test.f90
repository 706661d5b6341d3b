! The Fortran module against the libraries: every procedure must hand the
! exports and the batch functions the right arguments in the right order and
! bring their bits back unchanged.
!
!   module_test            the checks; stops with a nonzero code on a failure
!   module_test mismatch   a batch call with arrays of different sizes, which
!                          must stop the program with a message
!   module_test flush      prints a line, flushes unit 6, then calls atan at i,
!   module_test noflush    which ends the process; the same without the flush
module module_test_support
  use, intrinsic :: iso_c_binding, only: c_double, c_int64_t
  implicit none
  integer :: failures = 0

contains

  ! The bits of a double as 16 hexadecimal digits, as cxfun --bits prints them.
  function hex(x) result(text)
    real(c_double), intent(in) :: x
    character(len=16) :: text
    write (text, '(z16.16)') transfer(x, 0_c_int64_t)
  end function hex

  function hex_pair(w) result(text)
    complex(c_double), intent(in) :: w
    character(len=33) :: text
    text = hex(w%re) // " " // hex(w%im)
  end function hex_pair

  ! Compares the bits of a result with the expected pattern "RE IM" (upper
  ! or lower case), naming the row on a difference.
  subroutine expect_bits(why, w, expected)
    character(*), intent(in) :: why
    complex(c_double), intent(in) :: w
    character(*), intent(in) :: expected
    character(len=33) :: wanted
    integer :: i
    wanted = expected
    do i = 1, len(wanted)
      if (wanted(i:i) >= 'a' .and. wanted(i:i) <= 'f') wanted(i:i) = achar(iachar(wanted(i:i)) - 32)
    end do
    if (hex_pair(w) /= wanted) then
      failures = failures + 1
      print '(5a)', "FAIL ", why, ": got ", hex_pair(w), ", expected " // wanted
    end if
  end subroutine expect_bits

  subroutine expect_same(why, got, expected)
    character(*), intent(in) :: why
    complex(c_double), intent(in) :: got, expected
    call expect_bits(why, got, hex_pair(expected))
  end subroutine expect_same

  subroutine expect_true(why, condition)
    character(*), intent(in) :: why
    logical, intent(in) :: condition
    if (.not. condition) then
      failures = failures + 1
      print '(2a)', "FAIL ", why
    end if
  end subroutine expect_true

end module module_test_support

! The route for F77-style code that keeps its CALL CXFUN_SQRT(...): the
! module's interface to the export under the export's own name.
subroutine sqrt_by_its_c_name(a, b, re, im)
  use cxfun, only: cxfun_sqrt => cxfun_c_sqrt
  use, intrinsic :: iso_c_binding, only: c_double
  implicit none
  real(c_double), intent(in) :: a, b
  real(c_double), intent(out) :: re, im
  call cxfun_sqrt(a, b, re, im)
end subroutine sqrt_by_its_c_name

program module_test
  use, intrinsic :: iso_c_binding, only: c_double, c_signed_char
  use, intrinsic :: iso_fortran_env, only: output_unit
  use cxfun
  use module_test_support
  implicit none
  character(len=16) :: mode

  call get_command_argument(1, mode)
  select case (mode)
  case ("mismatch")
    call sizes_that_do_not_fit()
  case ("flush", "noflush")
    call line_then_library_message(mode == "flush")
  case default
    call known_values()
    call arrays_of_any_rank()
    call batch_against_elemental()
    call batch_statuses_and_messages()
    call log_bases()
    if (failures /= 0) then
      print '(i0, a)', failures, " checks failed"
      error stop 1
    end if
    print '(a)', "all checks passed"
  end select

contains

  ! Each function of the module on an argument whose result is known from
  ! cxfun --bits: any exchange of arguments or parts shows.
  subroutine known_values()
    real(c_double) :: re, im
    call expect_bits("sqrt(-4, 0)", cxfun_sqrt((-4.0_c_double, 0.0_c_double)), &
                     "0000000000000000 4000000000000000")
    call expect_bits("ln(-1, 0)", cxfun_ln((-1.0_c_double, 0.0_c_double)), &
                     "0000000000000000 400921fb54442d18")
    call expect_bits("log(1000, 0) to the base 10", &
                     cxfun_log((1000.0_c_double, 0.0_c_double), 10.0_c_double), &
                     "4008000000000000 0000000000000000")
    call expect_bits("cdlog(-8, 2)", cxfun_cdlog(-8.0_c_double, 2.0_c_double), &
                     "4007ffffffffffff 40122123045b5deb")
    call expect_bits("asin(2, 0)", cxfun_asin((2.0_c_double, 0.0_c_double)), &
                     "3ff921fb54442d18 bff5124271980434")
    call expect_bits("acos(0.3, 0.4)", cxfun_acos((0.3_c_double, 0.4_c_double)), &
                     "3ff4a485e7bed49e bfd9ed5c4bd8b06a")
    call expect_bits("atan(0.3, 0.4)", cxfun_atan((0.3_c_double, 0.4_c_double)), &
                     "3fd5977a5103ea92 3fd842f595c35286")
    call expect_bits("atan(-0, -2): the sign of a zero part reaches the library", &
                     cxfun_atan(cmplx(-0.0_c_double, -2.0_c_double, kind=c_double)), &
                     "bff921fb54442d18 bfe193ea7aad030b")
    call expect_bits("asinh(1, 2)", cxfun_asinh((1.0_c_double, 2.0_c_double)), &
                     "3ff78276f9861c4b 3ff103d9afa861f4")
    call expect_bits("acosh(3, 0)", cxfun_acosh((3.0_c_double, 0.0_c_double)), &
                     "3ffc34366179d427 0000000000000000")
    call expect_bits("atanh(0.3, 0.4)", cxfun_atanh((0.3_c_double, 0.4_c_double)), &
                     "3fd0bc49861276d9 3fda2a25f172cfe4")
    ! The exports themselves, by address, and under their C name.
    call cxfun_c_log(1000.0_c_double, 0.0_c_double, 10.0_c_double, re, im)
    call expect_bits("cxfun_c_log by address", cmplx(re, im, kind=c_double), &
                     "4008000000000000 0000000000000000")
    call sqrt_by_its_c_name(-4.0_c_double, 0.0_c_double, re, im)
    call expect_bits("cxfun_sqrt renamed from cxfun_c_sqrt", cmplx(re, im, kind=c_double), &
                     "0000000000000000 4000000000000000")
  end subroutine known_values

  ! An elemental function keeps the shape and gives each element its own
  ! scalar call's bits; log and cdlog take conforming bases.
  subroutine arrays_of_any_rank()
    complex(c_double) :: z(2, 3), w(2, 3), cube(2, 2, 2), cube_w(2, 2, 2)
    real(c_double) :: bases(2, 3)
    integer :: i, j, k
    z = reshape([(0.3_c_double, 0.4_c_double), (2.0_c_double, 0.0_c_double), &
                 (-4.0_c_double, 0.0_c_double), (0.5_c_double, -0.25_c_double), &
                 (-0.7_c_double, 0.1_c_double), (1.5_c_double, 3.0_c_double)], [2, 3])
    bases = reshape([10.0_c_double, 2.0_c_double, 0.5_c_double, 3.0_c_double, &
                     7.0_c_double, 1.5_c_double], [2, 3])
    w = cxfun_asinh(z)
    do j = 1, 3
      do i = 1, 2
        call expect_same("asinh of a rank-2 array, element by element", w(i, j), cxfun_asinh(z(i, j)))
      end do
    end do
    w = cxfun_log(z, bases)
    do j = 1, 3
      do i = 1, 2
        call expect_same("log with a base per element", w(i, j), cxfun_log(z(i, j), bases(i, j)))
      end do
    end do
    w = cxfun_cdlog(bases, 2.0_c_double)
    call expect_same("cdlog of an array to one base", w(2, 3), cxfun_cdlog(1.5_c_double, 2.0_c_double))
    cube = reshape([z(:, 1), z(:, 2), z(:, 3), z(:, 1)], [2, 2, 2])
    cube_w = cxfun_sqrt(cube)
    do k = 1, 2
      do j = 1, 2
        do i = 1, 2
          call expect_same("sqrt of a rank-3 array", cube_w(i, j, k), cxfun_sqrt(cube(i, j, k)))
        end do
      end do
    end do
  end subroutine arrays_of_any_rank

  ! Every batch subroutine gives, element for element, the elemental
  ! function's bits: on a rank-2 array, on a section with a stride (copied in
  ! and out) and on a scalar.
  subroutine batch_against_elemental()
    complex(c_double) :: z(3, 2), w(3, 2), row(6), section_w(3)
    integer :: i, failed
    z = reshape([(0.3_c_double, 0.4_c_double), (2.0_c_double, 0.0_c_double), &
                 (-4.0_c_double, 0.0_c_double), (0.05_c_double, -0.02_c_double), &
                 (-0.7_c_double, 0.1_c_double), (1.5_c_double, 3.0_c_double)], [3, 2])
    call cxfun_batch_sqrt(z, w, failed=failed)
    call compare("batch_sqrt", w, cxfun_sqrt(z), failed)
    call cxfun_batch_ln(z, w, failed=failed)
    call compare("batch_ln", w, cxfun_ln(z), failed)
    call cxfun_batch_asin(z, w, failed=failed)
    call compare("batch_asin", w, cxfun_asin(z), failed)
    call cxfun_batch_acos(z, w, failed=failed)
    call compare("batch_acos", w, cxfun_acos(z), failed)
    call cxfun_batch_atan(z, w, failed=failed)
    call compare("batch_atan", w, cxfun_atan(z), failed)
    call cxfun_batch_asinh(z, w, failed=failed)
    call compare("batch_asinh", w, cxfun_asinh(z), failed)
    call cxfun_batch_acosh(z, w, failed=failed)
    call compare("batch_acosh", w, cxfun_acosh(z), failed)
    call cxfun_batch_atanh(z, w, failed=failed)
    call compare("batch_atanh", w, cxfun_atanh(z), failed)

    row = reshape(z, [6])
    section_w = (-1.0_c_double, -1.0_c_double)
    call cxfun_batch_atan(row(1:6:2), section_w)
    do i = 1, 3
      call expect_same("batch_atan of a section with a stride", section_w(i), cxfun_atan(row(2 * i - 1)))
    end do
    call cxfun_batch_acos(z(1, 1), w(3, 2))
    call expect_same("batch_acos of one scalar", w(3, 2), cxfun_acos(z(1, 1)))
  end subroutine batch_against_elemental

  subroutine compare(name, got, expected, failed)
    character(*), intent(in) :: name
    complex(c_double), intent(in) :: got(:, :), expected(:, :)
    integer, intent(in) :: failed
    integer :: i, j
    do j = 1, size(got, 2)
      do i = 1, size(got, 1)
        call expect_same(name // " against the elemental function", got(i, j), expected(i, j))
      end do
    end do
    call expect_true(name // ": no element failed", failed == 0)
  end subroutine compare

  ! An element on which the export would end the process gets its code and
  ! the NaN, the others their bits; the message is the export's text.
  subroutine batch_statuses_and_messages()
    complex(c_double) :: z(4), w(4)
    integer(c_signed_char) :: status(4)
    integer :: failed
    character(:), allocatable :: text
    character(len=2), parameter :: crlf = achar(13) // achar(10)
    z = [(0.3_c_double, 0.4_c_double), (0.0_c_double, 1.0_c_double), &
         (2.0_c_double, 0.0_c_double), (0.0_c_double, -1.0_c_double)]
    status = -1
    call cxfun_batch_atan(z, w, status, failed)
    call expect_true("batch_atan: the codes of both ends", &
                     all(status == [cxfun_batch_ok, cxfun_batch_stop, cxfun_batch_ok, cxfun_batch_stop]))
    call expect_true("batch_atan: two elements failed", failed == 2)
    call expect_same("batch_atan: a returning element", w(3), cxfun_atan(z(3)))
    call expect_bits("batch_atan: the NaN of an ended element", w(2), "fff8000000000000 fff8000000000000")
    call cxfun_batch_atan(z, w)
    call expect_same("batch_atan without status or count", w(1), cxfun_atan(z(1)))

    text = cxfun_batch_message("atan", [0.0_c_double, 1.0_c_double], cxfun_batch_stdout)
    call expect_true("the stop's message", &
                     index(text, achar(10) // " *** TERMINAL ERROR 5 from ZATAN.  Z =" // achar(10)) == 1 &
                     .and. index(text, "singular.") > 0)
    text = cxfun_batch_message("log", [2.0_c_double, 0.0_c_double, -2.0_c_double], cxfun_batch_stderr)
    call expect_true("the math error's message", &
                     text == crlf // "run-time error M6201: MATH" // crlf // "- log: DOMAIN error" // crlf)
    text = cxfun_batch_message("atan", [0.3_c_double, 0.4_c_double], cxfun_batch_stdout)
    call expect_true("no message for a call that returns", len(text) == 0)
    text = cxfun_batch_message("tan", [0.3_c_double, 0.4_c_double], cxfun_batch_stdout)
    call expect_true("no message for an unknown function", len(text) == 0)
  end subroutine batch_statuses_and_messages

  ! One base for all, or one per element; cdlog's two real arrays.
  subroutine log_bases()
    complex(c_double) :: z(3), w(3)
    real(c_double) :: x(3), bases(3)
    integer(c_signed_char) :: status(3)
    integer :: failed, i
    z = [(1000.0_c_double, 0.0_c_double), (0.3_c_double, 0.4_c_double), (-8.0_c_double, 0.0_c_double)]
    call cxfun_batch_log(z, 10.0_c_double, w, status, failed)
    do i = 1, 3
      call expect_same("batch_log to one base", w(i), cxfun_log(z(i), 10.0_c_double))
    end do
    call expect_true("batch_log to one base: all returned", failed == 0 .and. all(status == cxfun_batch_ok))
    call cxfun_batch_log(z, [10.0_c_double, -2.0_c_double, 2.0_c_double], w, status, failed)
    call expect_same("batch_log, a base per element", w(3), cxfun_log(z(3), 2.0_c_double))
    call expect_true("batch_log: a negative base is a math error", &
                     failed == 1 .and. status(2) == cxfun_batch_math_error)
    x = [-8.0_c_double, 8.0_c_double, 0.5_c_double]
    bases = [2.0_c_double, 2.0_c_double, 10.0_c_double]
    call cxfun_batch_cdlog(x, bases, w, status, failed)
    do i = 1, 3
      call expect_same("batch_cdlog", w(i), cxfun_cdlog(x(i), bases(i)))
    end do
    call expect_true("batch_cdlog: all returned", failed == 0)
  end subroutine log_bases

  subroutine sizes_that_do_not_fit()
    complex(c_double) :: z(3), w(2)
    z = (0.5_c_double, 0.5_c_double)
    call cxfun_batch_atan(z, w)
    print '(a)', "not stopped"
  end subroutine sizes_that_do_not_fit

  ! The library prints through C stdio; a line of the program's own goes
  ! first in a file only if the program flushes unit 6 before the call.
  subroutine line_then_library_message(flush_first)
    logical, intent(in) :: flush_first
    complex(c_double) :: w
    print '(a)', "the program's line"
    if (flush_first) flush (output_unit)
    w = cxfun_atan((0.0_c_double, 1.0_c_double))
    print '(a)', "not reached"
  end subroutine line_then_library_message

end program module_test
